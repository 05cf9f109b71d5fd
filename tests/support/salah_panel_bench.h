#pragma once
// A signed-in controller against the fake service and a main window whose navigator holds a
// blank page: the place where the Salah forms are opened as panels in tests.
//
//     SalahPanelBench bench;
//     auto* form = new QadaEditor(*bench.run.controller, row, false);
//     QCoro::Task<Json> opened = bench.open(form);
//     ...
//     QCOMPARE(settle(std::move(opened)).value(), Json(true));

#include "support/controller_run.h"

#include "widgets/navigator.h"

#include <QMainWindow>
#include <QPushButton>
#include <QTest>

class SalahPanelBench
{
public:
    explicit SalahPanelBench(int width = 1100, int height = 800);

    QCoro::Task<Json> open(QWidget* panel, int width = 576);

    // The widget named `name` anywhere in the window.
    template <typename T = QWidget> T* find(const QString& name) const
    {
        return window.findChild<T*>(name);
    }
    // Clicks the button named `name`; fails the test when it is missing.
    void click(const QString& name) const;
    // Lets queued work and replies of the fake run for a few turns.
    static void turn(int count = 20);

    ControllerRun run;
    QMainWindow window;
    QWidget* page;
    Navigator* navigator;
};

// Compares two JSON values as their compact text, which Qt Test can print on a mismatch.
#define COMPARE_JSON(actual, expected)                                                         \
    QCOMPARE(QString::fromStdString(dumpJson(actual)), QString::fromStdString(dumpJson(expected)))
