#include "filters/ui/gamma_form.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLineEdit>
#include <QSignalBlocker>

#include "base/text_convert.h"
#include "imageops/image_proc.h"

namespace filters {

TGammaForm::TGammaForm(QWidget* parent) : AdjustDialog(parent, "Gamma Settings", "Gamma", false) {
    setObjectName("GammaForm");
    AddRow({"Gamma Correction:", 1, 100, 5, 10, "0", true});
    // Laid out Red, Blue, Green, as the dialog always showed them; made in that order, so Tab
    // goes along the row.
    m_checkBox1 = new QCheckBox("Red", this);
    m_checkBox1->setObjectName("CheckBox1");
    m_checkBox3 = new QCheckBox("Blue", this);
    m_checkBox3->setObjectName("CheckBox3");
    m_checkBox2 = new QCheckBox("Green", this);
    m_checkBox2->setObjectName("CheckBox2");
    for (QCheckBox* box : {m_checkBox1, m_checkBox3, m_checkBox2}) {
        box->setChecked(true);
        ExtraRowLayout()->addWidget(box);
        connect(box, &QCheckBox::toggled, this, [this] { Edit1Change(); });
    }
    ExtraRowLayout()->addStretch();
}

bool TGammaForm::Red() const { return m_checkBox1->isChecked(); }
bool TGammaForm::Green() const { return m_checkBox2->isChecked(); }
bool TGammaForm::Blue() const { return m_checkBox3->isChecked(); }

void TGammaForm::Open(const imageops::TImageBuffer& before, int gamma, bool red, bool green, bool blue) {
    LoadFullPanes(before);
    WriteQuietly(0, gamma, QString::fromStdString(base::FloatToStr(gamma * 0.1)));
    const bool states[3] = {red, green, blue};
    QCheckBox* boxes[3] = {m_checkBox1, m_checkBox2, m_checkBox3};
    for (int i = 0; i < 3; ++i) {
        const QSignalBlocker blocker(boxes[i]);
        boxes[i]->setChecked(states[i]);
    }
    Edit1Change();
}

void TGammaForm::Edit1Change() {
    imageops::TChannelSet channels = 0;
    if (Red()) channels |= imageops::chRed;
    if (Green()) channels |= imageops::chGreen;
    if (Blue()) channels |= imageops::chBlue;
    const double gamma = Gamma() * 0.1;
    RunPreview([=](imageops::TImageProc& proc) { proc.GammaCorrect(gamma, channels); });
}

void TGammaForm::TrackBarChange(int row) {
    // The preview follows the slider, so a slider move whose text equals the typed one (the
    // final 5 of "1.5") must still preview the new position.
    const QString before = Edit(row)->text();
    AdjustDialog::TrackBarChange(row);
    if (Edit(row)->text() == before) Edit1Change();
}

void TGammaForm::Button3Click() {
    SetPosition(0, 10);
    for (QCheckBox* box : {m_checkBox1, m_checkBox2, m_checkBox3}) box->setChecked(true);
}

}  // namespace filters
