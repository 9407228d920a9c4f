#pragma once

namespace ui {

// The program speaks Brazilian Portuguese whatever the system's language:
// pt_BR becomes the default locale (month and day names, Sunday first) and
// Qt's own texts (standard buttons, file and print dialogs, context menus)
// are loaded in pt_BR. Looks for Qt's translations beside the program
// ("translations") first, then where Qt was installed. Returns false when
// they are not found; the program then runs with Qt's texts in English.
bool installPortuguese();

} // namespace ui
