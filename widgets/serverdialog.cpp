/*
 * Asks for the address and login of a model database and returns them as one ServerLogin. The
 * first remembered login, if there is one, fills the fields at the start, and picking another from
 * the list fills them again; the user may then edit them, and login() reads them as they stand.
 * The open button follows the host and database texts and is disabled while either is blank.
 * AskServerLogin wraps this in one modal call.
 */
#include "widgets/serverdialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace platform {

namespace {

// Builds a list entry such as ann@db:5432/plant, or db:5432/plant when the user is empty; the
// password is left out.
QString shown(const ServerLogin &login)
{
    const QString user = login.user.isEmpty() ? QString() : login.user + QLatin1Char('@');
    return QStringLiteral("%1%2:%3/%4").arg(user, login.host).arg(login.port).arg(login.database);
}

} // namespace

ServerDialog::ServerDialog(const QList<ServerLogin> &remembered, QWidget *parent)
    : QDialog(parent), m_remembered(remembered)
{
    setObjectName(QStringLiteral("ServerDialog"));
    setWindowTitle(QStringLiteral("Модель на сервере"));

    Remembered = new QComboBox(this);
    Remembered->setObjectName(QStringLiteral("Remembered"));
    for (const ServerLogin &login : remembered)
        Remembered->addItem(shown(login));
    Remembered->setEnabled(!remembered.isEmpty());
    Host = new QLineEdit(this);
    Host->setObjectName(QStringLiteral("Host"));
    Host->setPlaceholderText(QStringLiteral("db.example.org или /run/postgresql"));
    Host->setMinimumWidth(Host->fontMetrics().horizontalAdvance(Host->placeholderText()) + 24);
    Port = new QSpinBox(this);
    Port->setObjectName(QStringLiteral("Port"));
    Port->setRange(1, 65535);
    // The usual PostgreSQL port, which stays when no remembered login replaces it.
    Port->setValue(5432);
    Database = new QLineEdit(this);
    Database->setObjectName(QStringLiteral("Database"));
    User = new QLineEdit(this);
    User->setObjectName(QStringLiteral("User"));
    Password = new QLineEdit(this);
    Password->setObjectName(QStringLiteral("Password"));
    Password->setEchoMode(QLineEdit::Password);
    Password->setPlaceholderText(QStringLiteral("из ~/.pgpass, если пусто"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Недавние:"), Remembered);
    form->addRow(QStringLiteral("Сервер:"), Host);
    form->addRow(QStringLiteral("Порт:"), Port);
    form->addRow(QStringLiteral("База данных:"), Database);
    form->addRow(QStringLiteral("Пользователь:"), User);
    form->addRow(QStringLiteral("Пароль:"), Password);

    auto *buttons = new QDialogButtonBox(this);
    OpenButton = buttons->addButton(QStringLiteral("Открыть"), QDialogButtonBox::AcceptRole);
    OpenButton->setObjectName(QStringLiteral("OpenButton"));
    OpenButton->setDefault(true);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    // The signal activated comes only from the user's choice, even of the entry already shown, so
    // picking it again undoes edits. Entries were added in list order, so the index fits
    // m_remembered, a copy that lives as long as the dialog.
    connect(Remembered, &QComboBox::activated, this, [this](int index) { fill(m_remembered.value(index)); });
    connect(Host, &QLineEdit::textChanged, this, [this] { allowOpen(); });
    connect(Database, &QLineEdit::textChanged, this, [this] { allowOpen(); });
    if (!remembered.isEmpty())
        fill(remembered.first());
    // With no remembered login no text has changed yet, so the button's first state must be set
    // here.
    allowOpen();
}

void ServerDialog::fill(const ServerLogin &login)
{
    Host->setText(login.host);
    // The spin box clamps to its range: a port of 0 would become 1.
    Port->setValue(login.port);
    Database->setText(login.database);
    User->setText(login.user);
    // Drops a password typed for the login shown before, so that it isn't used with another
    // server.
    Password->clear();
    // Not a field of its own: it stays with the login it came in.
    m_sslMode = login.sslMode;
}

void ServerDialog::allowOpen()
{
    // Trims as login() does, so a field of spaces counts as empty. User and password may stay
    // blank.
    OpenButton->setEnabled(!Host->text().trimmed().isEmpty() && !Database->text().trimmed().isEmpty());
}

ServerLogin ServerDialog::login() const
{
    ServerLogin l;
    l.host = Host->text().trimmed();
    l.port = Port->value();
    l.database = Database->text().trimmed();
    l.user = User->text().trimmed();
    // Not trimmed, because spaces can be part of a password.
    l.password = Password->text();
    // Stays as last filled even if the host was edited since; empty when no login was filled in.
    l.sslMode = m_sslMode;
    return l;
}

// The login argument is written only on acceptance and keeps its old value on cancel.
bool AskServerLogin(QWidget *parent, const QList<ServerLogin> &remembered, ServerLogin &login)
{
    ServerDialog dialog(remembered, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    login = dialog.login();
    return true;
}

} // namespace platform
