#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace platform {

// What the user names to reach a model database on a server.
struct ServerLogin
{
    QString host;
    int port = 5432;
    QString database;
    QString user;
    QString password; // never kept: empty in every remembered login
    QString sslMode;  // carried over from a remembered login

    bool operator==(const ServerLogin &) const = default;
};

// "Открыть модель на сервере…": host, port, database, user and password,
// with the logins used last offered to fill them in.
class ServerDialog : public QDialog
{
    Q_OBJECT
public:
    ServerDialog(const QList<ServerLogin> &remembered, QWidget *parent = nullptr);

    ServerLogin login() const;
    // Fills the fields with a remembered login (the password stays empty).
    void fill(const ServerLogin &login);

    QComboBox *Remembered;
    QLineEdit *Host;
    QSpinBox *Port;
    QLineEdit *Database;
    QLineEdit *User;
    QLineEdit *Password;
    QPushButton *OpenButton;

private:
    void allowOpen();

    QList<ServerLogin> m_remembered;
    QString m_sslMode;
};

// Shows the dialog; false when the user cancels.
bool AskServerLogin(QWidget *parent, const QList<ServerLogin> &remembered, ServerLogin &login);

} // namespace platform
