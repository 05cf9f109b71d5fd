#pragma once
// Where the application keeps its files. The organisation and application names that the host
// sets ("tavrinapp", "tavrin") name the folder.

#include <QString>

// The per-user application-support folder (roaming application data on Windows); not created.
QString applicationSupportFolder();
