/*
 * A plain QDialog, not an AdjustDialog, with four integer fields for the crop margins and a unit
 * box. The box sits on the Left row, and the labels on the other three rows repeat its unit. Open
 * fills the fields and unit, and Values reads them back. The accept override closes the dialog
 * only when CheckIntegerFields passes. Enter in a field moves the focus down to the next field and
 * finally to OK, and only a focused OK takes Enter as a press.
 */
#include "filters/ui/crop_form.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "base/text_convert.h"
#include "filters/ui/field_check.h"

namespace filters {

TCropForm::TCropForm(QWidget* parent) : QDialog(parent) {
    setObjectName("CropForm");
    setWindowTitle("CropSettings");
    auto* group = new QGroupBox("Crop", this);
    group->setObjectName("GroupBox1");
    auto* grid = new QGridLayout(group);
    const char* captions[4] = {"Left", "Top:", "Right:", "Bottom:"};
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(new QLabel(captions[i], group), i, 0);
        m_edits[i] = new QLineEdit("0", group);
        m_edits[i]->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
        // The filter is how Enter in a field reaches EditKeyUp.
        m_edits[i]->installEventFilter(this);
        grid->addWidget(m_edits[i], i, 1);
    }
    m_comboBox1 = new QComboBox(group);
    m_comboBox1->setObjectName("ComboBox1");
    m_comboBox1->addItems({"pixels", "%"});
    grid->addWidget(m_comboBox1, 0, 2);
    // The labels go in rows 1 to 3 and are named Label5 to Label7. Row 0 holds the box itself.
    for (int i = 0; i < 3; ++i) {
        m_unitLabels[i] = new QLabel(group);
        m_unitLabels[i]->setObjectName(QStringLiteral("Label%1").arg(i + 5));
        grid->addWidget(m_unitLabels[i], i + 1, 2);
    }
    grid->setColumnStretch(1, 1);

    m_button1 = new QPushButton("OK", this);
    m_button1->setObjectName("Button1");
    // Filtered so that Enter can press OK even though no button is the default.
    m_button1->installEventFilter(this);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("Button2");
    for (QPushButton* button : {m_button1, cancel}) button->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_button1);
    buttons->addWidget(cancel);
    auto* root = new QVBoxLayout(this);
    root->addWidget(group);
    root->addStretch();
    root->addLayout(buttons);
    setFixedSize(392, 273);

    // The connection is made after addItems, so the first index does not reach the labels.
    // FormCreate fills them instead.
    connect(m_comboBox1, &QComboBox::currentIndexChanged, this, &TCropForm::ComboBox1Change);
    connect(m_button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    FormCreate();
}

void TCropForm::FormCreate() { ComboBox1Change(); }

void TCropForm::ComboBox1Change() {
    const QString unit = m_comboBox1->currentIndex() == 0 ? "pixels" : "%";
    for (QLabel* label : m_unitLabels) label->setText(unit);
}

void TCropForm::Open(const CropValues& values) {
    const int numbers[4] = {values.left, values.top, values.right, values.bottom};
    for (int i = 0; i < 4; ++i) m_edits[i]->setText(QString::number(numbers[i]));
    // Any non-zero unit means percent.
    m_comboBox1->setCurrentIndex(values.unit == 0 ? 0 : 1);
    // setCurrentIndex emits only when the index changes, so this call keeps the labels right when
    // it does not.
    ComboBox1Change();
}

CropValues TCropForm::Values() const {
    const auto number = [this](int i) { return base::StrToInt(m_edits[i]->text().toStdString()); };
    // StrToInt throws base::ConvertError for a field that does not convert. The unit is the box
    // index, 0 for pixels and 1 for percent.
    return {number(0), number(1), number(2), number(3), m_comboBox1->currentIndex()};
}

void TCropForm::accept() {
    // Returning without QDialog::accept keeps the dialog open.
    if (CheckIntegerFields({m_edits[0], m_edits[1], m_edits[2], m_edits[3]})) QDialog::accept();
}

bool TCropForm::eventFilter(QObject* watched, QEvent* event) {
    // Enter is recognised on both press and release. OK acts on the press, and the fields act on
    // the release.
    const bool enter = (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
                       (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return ||
                        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter);
    // No button is a default button, so that Enter in a field never closes the dialog; a
    // focused OK still takes Enter as a press.
    if (watched == m_button1 && enter && event->type() == QEvent::KeyPress) {
        // The click emits clicked, which runs the accept override above. Returning true consumes
        // the key.
        m_button1->click();
        return true;
    }
    if (event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only Enter moves on from a field; every other key passes through untouched.
        for (int i = 0; i < 4; ++i)
            if (watched == m_edits[i] && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) EditKeyUp(i);
    }
    return QDialog::eventFilter(watched, event);
}

void TCropForm::EditKeyUp(int field) {
    // Field 3 is Bottom, the last field.
    if (field == 3) {
        m_button1->setFocus();  // focus only: the user confirms with another key
        return;
    }
    m_edits[field + 1]->setFocus();
    // The whole text is selected, so typing replaces the old value.
    m_edits[field + 1]->selectAll();
}

}  // namespace filters
