#pragma once
// Where the application keeps its files. The organisation and application names that the host
// sets ("tavrinapp", "tavrin") name the folder.

#include <QString>

// The per-user application-support folder (roaming application data on Windows); not created.
QString applicationSupportFolder();

// A folder of the user's own for short-lived copies (the prayer lock's adhan): inside the per-user
// runtime folder where there is one, never the shared temporary folder. Not created.
QString privateTemporaryFolder();
