#pragma once

#include "core/ShopSettings.h"

#include <QtGlobal>
#include <optional>

class QWidget;

// The receipt and the cash closing from the counter's windows, shown in the
// report preview (print, printer set-up, PDF and saved pages as for the lists).
namespace money {

// The shop's [Loja] settings from the ZendraII.ini of the tables' folder.
core::ShopSettings shopSettings();

// The receipt of rental controle, or of one of its payments, on the shop's paper.
void previewReceipt(qint64 controle, std::optional<qint64> payment = std::nullopt);

// "Fechamento do caixa": asks the day, the opening float and the paper, then
// shows the closing.
void askAndPreviewClosing(QWidget *parent);

} // namespace money
