#pragma once
// Another person's profile, opened by a handle or an id.

#include "widgets/common.h"

class AppController;

// Not on the desktop yet: the page says so.
class PersonProfilePage : public PlaceholderPage
{
    Q_OBJECT

public:
    PersonProfilePage(AppController& controller, QString identifier, QWidget* parent = nullptr);

    const QString& identifier() const { return m_identifier; }

private:
    QString m_identifier;
};

// Pushes the person's page over the page of `context` and returns at once; an empty identifier
// opens nothing.
void openPerson(QWidget* context, AppController& controller, const QString& identifier);
