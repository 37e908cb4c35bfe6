#include "app/widgets/PanelForm.h"

#include "framework/core/Strings.h"

#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

QLabel* explanationLabel(const QString& explanation, int width)
{
    auto* label = new QLabel(localized(explanation));
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.92);
    label->setFont(font);
    if (width > 0) {
        // A fixed width gives the wrapped text the height that it needs.
        label->setFixedWidth(width);
        label->setMinimumHeight(label->heightForWidth(width));
    }
    return label;
}

QBoxLayout* paneLayout(QWidget& view, const QString& introduction)
{
    auto* layout = new QVBoxLayout(&view);
    layout->setContentsMargins(20, 16, 20, 16);
    auto* label = new QLabel(localized(introduction));
    label->setWordWrap(true);
    layout->addWidget(label);
    return layout;
}

void setUpChoiceTable(QTableWidget& table, const QStringList& headers, const QString& accessibleName)
{
    table.setColumnCount(int(headers.size()));
    QStringList titles;
    for (const QString& header : headers)
        titles << localized(header);
    table.setHorizontalHeaderLabels(titles);
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    table.setSelectionMode(QAbstractItemView::SingleSelection);
    table.setEditTriggers(QAbstractItemView::NoEditTriggers);
    table.setAlternatingRowColors(true);
    table.setShowGrid(false);
    table.setWordWrap(false);
    table.verticalHeader()->hide();
    table.horizontalHeader()->setHighlightSections(false);
    table.horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table.horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table.setAccessibleName(localized(accessibleName));
}

std::vector<QTableWidgetItem*> setChoiceRow(QTableWidget& table, int row, const QStringList& texts, bool bold)
{
    std::vector<QTableWidgetItem*> items;
    for (int column = 0; column < texts.size(); ++column) {
        auto* item = new QTableWidgetItem(texts[column]);
        QFont font = item->font();
        font.setBold(bold);
        item->setFont(font);
        table.setItem(row, column, item);
        items.push_back(item);
    }
    return items;
}

void addExplainedRow(QFormLayout& form, const QString& name, QWidget* control, const QString& explanation)
{
    auto* label = new QLabel(localized(name));
    label->setBuddy(control);
    control->setAccessibleName(localized(name));
    control->setAccessibleDescription(localized(explanation));
    form.addRow(label, control);
    form.addRow(QString(), explanationLabel(explanation, 420));
}

void addExplainedRow(QFormLayout& form, QWidget* checkBox, const QString& explanation)
{
    checkBox->setAccessibleDescription(localized(explanation));
    form.addRow(QString(), checkBox);
    form.addRow(QString(), explanationLabel(explanation, 420));
}
