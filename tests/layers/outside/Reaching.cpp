// Checked as if it were a file of the printing engine: three includes the
// engine may not have.
#include "printing/Report.h"
#include "ui/Form.h"

#include <QMessageBox>
#include <QPainter>

#include "preview/PreviewWindow.h"
