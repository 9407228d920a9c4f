/*
 * Words the Portuguese messages on schema versions, for an upgrade's outcome and for a store newer
 * than the program.
 */
#include "Upgrade.h"

namespace store::upgrade {

QString Outcome::summary() const
{
    if (!changed())
        return QStringLiteral("As tabelas já estão na versão %1; nada foi alterado.").arg(to);
    // Steps "a" and "b" from 1 to 3 end in "versão 3: a; b." They are filled in last, so a %1
    // within a step's text is left alone.
    return QStringLiteral("Tabelas atualizadas da versão %1 para a versão %2: %3.")
        .arg(from)
        .arg(to)
        .arg(done.join(QStringLiteral("; ")));
}

QString newerStoreMessage(int version, bool openedReadOnly)
{
    const QString newer =
        QStringLiteral("As tabelas desta locadora são de uma versão mais nova do Zendra II "
                       "(versão %1; este programa conhece até a versão %2).")
            .arg(version)
            .arg(schema::latestVersion());
    if (!openedReadOnly)
        return newer;
    return newer + QStringLiteral(" Elas foram abertas somente para leitura: instale a versão "
                                  "nova do programa para alterá-las.");
}

} // namespace store::upgrade
