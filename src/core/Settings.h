#pragma once

#include <QString>

namespace core {

// The program's settings, read once from "ZendraII.ini" (see DataFolder.h).
// A missing or unreadable file, or a missing key, gives the shipped default.
struct Settings
{
    QString authorSignature;
    QString authorName;
    QString authorEmail;
    QString authorWebAddress;
    QString firmName;
    QString firmAddressLine;
    QString operatorCodeHash; // salted hash (SecretHash.h), never the code itself
    // [Banco] Servidor: the PostgreSQL server holding the shop's tables (a
    // libpq connection string or URI); empty means the table files.
    QString server;
    QString path;             // the file read; empty for the defaults

    static Settings defaults();
    static Settings load(const QString &iniPath);
    static QString defaultPath(); // the data folder's settings file
};

// The settings in force for this run (loaded at start-up; defaults before).
const Settings &settings();
void setSettings(const Settings &settings);

} // namespace core
