/*
 * Builds the Save Filter dialog and runs its save sequence. Every showing refills the list from
 * the store, focuses the name field and selects its text. Clicking an entry copies its caption
 * into the name field. SaveClick asks the store to plan a file for the typed name, asks before
 * replacing an existing preset, and hands the planned path to the saver. The dialog closes only if
 * the saver returns without throwing.
 */
#include "filters/ui/save_filter_form.h"

#include <QApplication>
#include <QBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "base/ui/prompt.h"
#include "filters/preset_files.h"
#include "filters/ui/preset_list_view.h"

namespace filters {
namespace {

// The string is built from the data pointer and the size, because a string_view need not end in a
// null character.
QString FromView(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

TSaveFilterForm::TSaveFilterForm(const PresetStore& store, Saver save, QWidget* parent)
    : QDialog(parent), m_store(store), m_save(std::move(save)) {
    setObjectName("SaveFilterForm");
    setWindowTitle("Save Filter");

    auto* group = new QGroupBox("Filter", this);
    auto* nameLabel = new QLabel("Filter Name:", group);
    m_edit1 = new QLineEdit("My Filter", group);
    m_edit1->setObjectName("Edit1");
    nameLabel->setBuddy(m_edit1);
    m_listView1 = MakePresetListView(group);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(nameLabel);
    groupLayout->addWidget(m_edit1);
    groupLayout->addWidget(m_listView1);

    m_saveButton = new QPushButton("Save", this);
    m_saveButton->setObjectName("SaveButton");
    m_saveButton->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("CancelButton");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_saveButton);
    buttons->addWidget(cancel);

    auto* root = new QVBoxLayout(this);
    root->addWidget(group);
    root->addLayout(buttons);
    // The list gets a fixed size, and with SetFixedSize below this fixes the size of the whole
    // dialog.
    m_listView1->setFixedSize(260, 180);
    // A fixed dialog: the size its contents ask for, not resizable.
    root->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_listView1, &QTreeWidget::itemClicked, this, &TSaveFilterForm::ListView1Click);
    // The first click of a double click has already copied the caption into the name field.
    connect(m_listView1, &QTreeWidget::itemDoubleClicked, this, &TSaveFilterForm::SaveClick);
    connect(m_saveButton, &QPushButton::clicked, this, &TSaveFilterForm::SaveClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TSaveFilterForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    ListPresets();
    // Selecting the whole name on each showing means typing replaces the name kept from the last
    // save.
    m_edit1->setFocus();
    m_edit1->selectAll();
}

void TSaveFilterForm::ListPresets() { FillPresetList(*m_listView1, m_store); }

void TSaveFilterForm::ListView1Click() {
    const QList<QTreeWidgetItem*> selected = m_listView1->selectedItems();
    // The list allows only one selection, so the front item is the one that was clicked.
    if (!selected.isEmpty()) m_edit1->setText(selected.front()->text(0));
}

void TSaveFilterForm::SaveClick() {
    base::Prompter& prompter = base::CurrentPrompter();
    PresetStore::SavePlan plan;
    try {
        // PlanSave checks the typed name. A PresetError shows its text in a warning, and the
        // dialog stays open with the name unchanged.
        plan = m_store.PlanSave(m_edit1->text().toStdString());
    } catch (const PresetError& error) {
        prompter.Message(this, QApplication::applicationDisplayName(), QString::fromStdString(error.what()),
                         QMessageBox::Warning, QMessageBox::Ok);
        return;
    }
    // Only a plan that replaces an existing preset asks first. Any answer other than OK, including
    // closing the box, returns without writing.
    if (plan.replaces &&
        prompter.Message(this, FromView(kReplaceTitle), FromView(kReplaceQuestion), QMessageBox::Warning,
                         QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    try {
        m_save(plan.filterFile);
    } catch (const std::exception& error) {
        // Nothing was closed: the user can pick another name or fix the folder and retry.
        base::ShowException(this, QString::fromStdString(error.what()));
        return;
    }
    // The dialog is accepted only after the saver has returned normally.
    accept();
}

}  // namespace filters
