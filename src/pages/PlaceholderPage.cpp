#include "PlaceholderPage.h"

#include "Language.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderPage::PlaceholderPage(const QString& titleKeyword, const QString& objectName, QWidget* parent)
    : QWidget(parent), titleKeyword_(titleKeyword)
{
    setObjectName(objectName);
    titleLabel_ = new QLabel(this);
    titleLabel_->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(titleLabel_);
    update_text();
}

void PlaceholderPage::update_text() { titleLabel_->setText(Language::instance().translate(titleKeyword_)); }
