#pragma once

#include <QString>

// Fills freshly made tables with a small, realistic sample shop: members,
// films and open, returned and overdue rentals around today. The tables are
// those of directory, or those on server when it is given.
void fillDemoShop(const QString &directory, const QString &server = QString());
