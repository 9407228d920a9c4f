#pragma once

#include "store/UnitModulo.h"

#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <memory>

// A fresh program directory in a temporary folder holding the four empty
// tables (made by the same code as the table tool), and a data module on it.
class ProgramDir
{
public:
    ProgramDir();
    ~ProgramDir();

    QString path() const; // with trailing separator
    QString file(const QString &name) const;
    bool ok() const { return m_ok; }

    // Builds (or rebuilds) DTModulo on this directory and opens it; errors
    // of the opening are collected in openErrors.
    TDTModulo &openModule();
    TDTModulo &module() { return *m_module; }
    QStringList openErrors;

    // Reads the stored rows afresh with a separate connection (sqlite3 C API).
    // Each row is the columns in table order.
    QList<QVariantList> rows(const QString &table, const QString &orderBy = QString()) const;
    // Runs SQL on one table file (fixtures); fails the test on error.
    void exec(const QString &table, const QString &sql) const;

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
    std::unique_ptr<TDTModulo> m_module;
};
