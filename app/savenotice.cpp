#include "app/savenotice.h"

#include "core/showntext.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// The stored time as the user's clock shows it, as the save's refusal
// shows it.
QString shownTime(const QString &savedAt)
{
    const QDateTime at = QDateTime::fromString(savedAt, Qt::ISODate);
    return at.isValid() ? at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : savedAt;
}

} // namespace

SaveNotice::SaveNotice(QWidget *mainWindow)
    : QWidget(mainWindow, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("SaveNotice"));
    setWindowTitle(QStringLiteral("Модель сохранена"));
    // Word, not a question: the user's typing stays where it was.
    setAttribute(Qt::WA_ShowWithoutActivating);

    Said = new QLabel(this);
    Said->setObjectName(QStringLiteral("Said"));
    Said->setTextFormat(Qt::PlainText);
    OpenTheirs = new QPushButton(QStringLiteral("Открыть их версию"), this);
    OpenTheirs->setObjectName(QStringLiteral("OpenTheirs"));
    OpenTheirs->setAutoDefault(false);
    KeepMine = new QPushButton(QStringLiteral("Оставить мою"), this);
    KeepMine->setObjectName(QStringLiteral("KeepMine"));
    KeepMine->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OpenTheirs);
    buttons->addWidget(KeepMine);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Said);
    layout->addLayout(buttons);

    connect(OpenTheirs, &QPushButton::clicked, this, &SaveNotice::openTheirsClicked);
    connect(KeepMine, &QPushButton::clicked, this, &QWidget::hide);
}

void SaveNotice::tell(const StoredRevision &revision)
{
    // Written by whoever may write the revision table: shown as text, cut.
    const QString who
        = revision.SavedBy.isEmpty() ? QStringLiteral("другой редактор") : platform::ShownText(revision.SavedBy);
    const QString when = revision.SavedAt.isEmpty() ? QStringLiteral("время неизвестно")
                                                    : platform::ShownText(shownTime(revision.SavedAt), 40);
    Said->setText(QStringLiteral("Другой редактор сохранил эту модель:\n%1, %2.").arg(who, when));
    adjustSize();
    if (!isVisible())
        placeOverCorner();
    show();
}

void SaveNotice::placeOverCorner()
{
    // Inside the main window's lower right corner, clear of its frame,
    // over the part of the canvas least likely to be drawn on.
    // A window is placed by its frame, whose title bar lies above the size.
    const QRect main = parentWidget()->geometry();
    const QSize size = sizeHint().expandedTo(minimumSizeHint()) + QSize(0, style()->pixelMetric(QStyle::PM_TitleBarHeight));
    constexpr int margin = 12;
    QPoint at(main.right() - size.width() - margin, main.bottom() - size.height() - margin);
    // A main window partly off the screen leaves the notice on it.
    if (const QScreen *screen = parentWidget()->screen()) {
        const QRect room = screen->availableGeometry();
        at.setX(qBound(room.left(), at.x(), room.right() - size.width()));
        at.setY(qBound(room.top(), at.y(), room.bottom() - size.height()));
    }
    move(at);
}
