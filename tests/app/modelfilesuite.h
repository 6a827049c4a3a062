#pragma once

#include "../edit/editfixture.h"
#include "../storage/storagefixture.h"

#include "app/Unit1.h"
#include "app/forms.h"
#include "widgets/seams.h"

#include <QPushButton>
#include <QTemporaryDir>

// What a suite that loads and saves model files through the main window
// keeps: a folder for its files, and the files the "Load" dialog answers.
class ModelFileSuite
{
protected:
    // The editor set up, the "Load" dialog answered from m_choices.
    void setUpFiles()
    {
        f.setUp();
        m_choices.clear();
        platform::seams().openFile = [this](QWidget *, const QString &) {
            return m_choices.isEmpty() ? QString() : m_choices.takeFirst();
        };
    }

    // The model saved into a new file of the folder (or into path), then
    // changed by whatever the statements do.
    QString savedFile(const QString &model, const QStringList &statements = {}, QString path = {})
    {
        if (path.isEmpty())
            path = m_dir.filePath(QStringLiteral("model-%1.db").arg(++m_count));
        return SavedModelFile(path, model, statements);
    }

    // "Load", answered with choice (empty: cancelled).
    void load(const QString &choice)
    {
        m_choices = {choice};
        Form1->LoadButton->click();
    }

    EditFixture f;
    QTemporaryDir m_dir;
    QStringList m_choices;
    int m_count = 0;
};
