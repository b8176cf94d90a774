#pragma once
// Checks that every one-line caption of a window is shown whole: a label narrower than its text
// cuts the text off on screen.

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QWidget>
#include <gtest/gtest.h>

inline void ExpectCaptionsFit(const QWidget& window) {
    for (const QLabel* l : window.findChildren<QLabel*>()) {
        if (l->isHidden() || l->wordWrap() || l->text().trimmed().isEmpty())
            continue;
        const int needed = l->fontMetrics().horizontalAdvance(l->text());
        EXPECT_LE(needed, l->contentsRect().width())
            << window.objectName().toStdString() << "." << l->objectName().toStdString() << " \""
            << l->text().toStdString() << "\"";
    }
    // A check box or option button needs room for its mark as well as its caption.
    for (const QAbstractButton* b : window.findChildren<QAbstractButton*>()) {
        if (b->isHidden() || b->text().trimmed().isEmpty() ||
            !(qobject_cast<const QCheckBox*>(b) || qobject_cast<const QRadioButton*>(b)))
            continue;
        EXPECT_LE(b->sizeHint().width(), b->width())
            << window.objectName().toStdString() << "." << b->objectName().toStdString() << " \""
            << b->text().toStdString() << "\"";
    }
}
