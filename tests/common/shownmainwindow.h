#pragma once

#include "app/Unit1.h"
#include "app/forms.h"

#include <QString>
#include <QtTest>

// The fixture set up and the main window on screen, for a suite that drives
// the real window; false when the window never came up.
template <typename Fixture>
[[nodiscard]] bool SetUpWindowShown(Fixture &f)
{
    f.setUp();
    Form1->show();
    return QTest::qWaitForWindowExposed(Form1);
}

// The same with a model loaded from its text; it must load without a message.
template <typename Fixture>
void SetUpModelShown(Fixture &f, const QString &model)
{
    QVERIFY(SetUpWindowShown(f));
    f.loadModel(model);
    QVERIFY2(f.messages.isEmpty(), qPrintable(f.messages.join('\n')));
}
