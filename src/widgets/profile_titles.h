#pragma once
// The lines under a person's name: their profile title and mind title. Not drawn on the desktop
// yet.

#include <QWidget>

#include "core/json.h"

class ProfileTitles : public QWidget
{
    Q_OBJECT

public:
    explicit ProfileTitles(const Json& person, QWidget* parent = nullptr);
};
