#pragma once
// Waiting for a file dialog without an event loop of its own: the ports that ask the user for a
// file (the photo picker, the save dialog) open their dialog through this and get its one answer.

#include <QStandardPaths>
#include <QString>

#include <QCoroTask>

#include <optional>

class QFileDialog;
class QWidget;

// Opens `dialog` (window-modal, as it is set up) and completes with its first selected file once
// it is accepted; none when it is rejected, or destroyed first (with its window). The answer is
// taken once, whichever comes first. The dialog's size, type and date columns are wide enough to
// read.
QCoro::Task<std::optional<QString>> chosenFile(QFileDialog* dialog);

// The folder every file dialog starts in: the user's `location` (Pictures, Movies, …) when that
// folder exists, else the home folder. A dialog told of a folder that does not exist would take
// its path for a file name.
QString dialogFolder(QStandardPaths::StandardLocation location);

// A window-modal dialog over the window of `context` that opens one existing file, named
// `objectName`, deleted when it closes; not yet shown (chosenFile shows it). It starts in
// `folder` when that exists, else in the home folder.
QFileDialog* openFileDialog(QWidget* context, const QString& title, const QString& folder,
    const QString& filter, const QString& objectName);
