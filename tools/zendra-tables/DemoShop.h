#pragma once

#include <QString>

// Fills freshly made tables with a small, realistic sample shop: members,
// films and open, returned and overdue rentals around today.
void fillDemoShop(const QString &directory);
