#pragma once
// The initials avatar that stands for a person without a picture.

#include <QString>
#include <QWidget>

// The initials a name is shown by: the first whole character of each of its first two words, in
// upper case; "?" for a name with nothing but white space.
QString avatarInitials(const QString& name);

// A light green circle of `radius` with the initials of `name` in dark green; its "initials"
// property holds what it shows.
QWidget* avatar(const QString& name, int radius = 22, QWidget* parent = nullptr);
