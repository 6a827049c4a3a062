/*
 * Builds a form that asks for the kind of a new switch and its number of alternatives, and hands
 * both to the element commands as one signed number. The sign carries the kind and the magnitude
 * the count. Nothing is made until the button is clicked, and hiding the form leaves the choices
 * as they were.
 */
#include "edit/Unit7.h"

#include "edit/elementcommands.h"
#include "widgets/formcontrols.h"
#include "widgets/handler.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>

namespace {

// Draws list items as the style does, each the same number of pixels high
// whatever the font or the style would ask for.
class FixedHeightItems : public QStyledItemDelegate
{
public:
    FixedHeightItems(int height, QObject *parent) : QStyledItemDelegate(parent), m_height(height) { }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Only the height is forced; the width still comes from the style, so longer items keep
        // the room they need.
        return {QStyledItemDelegate::sizeHint(option, index).width(), m_height};
    }

private:
    int m_height;
};

} // namespace

TForm7::TForm7(ElementCommands &commands, QWidget *parent) : QWidget(parent, SecondaryWindow), m_commands(commands)
{
    setUpWindow(this, "Form7", QStringLiteral("Параметры"), {166, 150}, clientOf({243, 81}));

    RadioButton1 = placed(new QRadioButton(QStringLiteral("Растождествление"), this), "RadioButton1", {8, 8, 121, 17});
    RadioButton1->setChecked(true);
    RadioButton2 = placed(new QRadioButton(QStringLiteral("Отождествление"), this), "RadioButton2", {8, 32, 121, 17});
    Label1 = placedLabel(this, "Label1", QStringLiteral("Количество"), 128, 8);
    Label2 = placedLabel(this, "Label2", QStringLiteral("альтернатив"), 128, 24);
    ComboBox1 = placed(new QComboBox(this), "ComboBox1", {200, 8, 33, 22});
    ComboBox1->addItems({QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    // A view does not take ownership of its delegate, so the combo box is made its parent and
    // deletes it.
    ComboBox1->setItemDelegate(new FixedHeightItems(16, ComboBox1));
    ComboBox1->setCurrentIndex(0);
    Button1 = placed(new QPushButton(QStringLiteral("OK"), this), "Button1", {200, 32, 33, 17});

    platform::connectHandler(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    new DialogKeys(this, Button1);
}

void TForm7::Button1Click()
{
    // This relies on the items being "2", "3", "4" in that order: index 1 gives 3, passed as 3 for
    // a split and as -3 for a join. Changing the list means changing this sum.
    const int n = ComboBox1->currentIndex() + 2;
    m_commands.newSwitch(RadioButton1->isChecked() ? n : -n);
    hide();
}
