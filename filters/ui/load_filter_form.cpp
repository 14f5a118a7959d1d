/*
 * Runs the Load Filter dialog over a PresetStore. Each showing clears the last choice and refills
 * the list from the store. Load or a double click turns the selected caption into a file path
 * through FileOf and accepts. Delete removes the selected preset from the store and from the list,
 * and answers the Default name with a message instead.
 */
#include "filters/ui/load_filter_form.h"

#include <QApplication>
#include <QBoxLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QTreeWidget>

#include "base/ui/prompt.h"
#include "filters/preset_files.h"
#include "filters/ui/preset_list_view.h"

namespace filters {

TLoadFilterForm::TLoadFilterForm(const PresetStore& store, QWidget* parent) : QDialog(parent), m_store(store) {
    setObjectName("LoadFilterForm");
    setWindowTitle("Load Filter");

    auto* group = new QGroupBox("Filter", this);
    m_listView1 = MakePresetListView(group);
    m_listView1->setFixedSize(260, 200);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_listView1);

    auto* remove = new QPushButton("Delete", this);
    remove->setObjectName("DeleteButton");
    remove->setAutoDefault(false);
    auto* load = new QPushButton("Load", this);
    load->setObjectName("LoadButton");
    load->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("CancelButton");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(remove);
    buttons->addStretch();
    buttons->addWidget(load);
    buttons->addWidget(cancel);

    auto* root = new QVBoxLayout(this);
    root->addWidget(group);
    root->addLayout(buttons);
    // SetFixedSize holds the dialog at its layout's size hint, so the user cannot resize it.
    root->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_listView1, &QTreeWidget::itemDoubleClicked, this, &TLoadFilterForm::LoadClick);
    connect(load, &QPushButton::clicked, this, &TLoadFilterForm::LoadClick);
    connect(remove, &QPushButton::clicked, this, &TLoadFilterForm::DeleteClick);
    // Esc closes the dialog as Cancel too.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TLoadFilterForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Clearing here means a showing that ends in Cancel or Esc reports no choice left over from an
    // earlier Load.
    m_chosen.reset();
    ListPresets();
}

void TLoadFilterForm::ListPresets() { FillPresetList(*m_listView1, m_store); }

std::optional<QString> TLoadFilterForm::CurrentName() const {
    const QList<QTreeWidgetItem*> selected = m_listView1->selectedItems();
    if (selected.isEmpty()) return std::nullopt;
    // Column 0's caption is taken as the preset name; with several items selected, the first in
    // the selection list is used.
    return selected.front()->text(0);
}

void TLoadFilterForm::LoadClick() {
    // Reset first, so an empty selection or a failed lookup leaves no stale path.
    m_chosen.reset();
    if (const std::optional<QString> name = CurrentName()) {
        try {
            m_chosen = m_store.FileOf(name->toStdString());
        } catch (const PresetError&) {
            // Listed names come from file names and always pass; one that does not loads nothing.
        }
    }
    // Accepted even when nothing was chosen; the opener has to check Chosen().
    accept();
}

void TLoadFilterForm::DeleteClick() {
    const std::optional<QString> name = CurrentName();
    if (!name) return;
    base::Prompter& prompter = base::CurrentPrompter();
    // Checked before the store is touched, so the Default preset never reaches Delete.
    if (PresetStore::IsDefaultName(name->toStdString())) {
        const std::string_view text = kCannotDeleteDefault;
        prompter.Message(this, QApplication::applicationDisplayName(),
                         QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QMessageBox::NoIcon,
                         QMessageBox::Ok);
        return;
    }
    try {
        m_store.Delete(name->toStdString());
    } catch (const PresetError& error) {
        base::ShowException(this, QString::fromStdString(error.what()));
        return;
    }
    // Reached only when Delete did not throw; removing the item keeps the list in step with the
    // store without reading it again.
    delete m_listView1->selectedItems().front();
}

}  // namespace filters
