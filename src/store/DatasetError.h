#pragma once

#include <QString>
#include <stdexcept>

namespace store {

// Failure of the data layer. what() is the text the user sees (UTF-8).
class DataError : public std::runtime_error
{
public:
    explicit DataError(const QString &message, bool busy = false)
        : std::runtime_error(message.toStdString()), m_message(message), m_busy(busy)
    {
    }
    const QString &message() const { return m_message; }
    // A lock held by another process, not a fault: trying again may succeed.
    bool busy() const { return m_busy; }

private:
    QString m_message;
    bool m_busy;
};

// An error of a data set itself: the message carries the set's name, a colon and a blank.
class DatasetError : public DataError
{
public:
    DatasetError(const QString &dataSetName, const QString &text, bool busy = false)
        : DataError(dataSetName + QStringLiteral(": ") + text, busy), m_text(text)
    {
    }
    // The message without the data set's name.
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

// A lock held by another process was not released within the allowed wait.
// Nothing was changed; the same operation may simply be tried again.
class BusyError : public DataError
{
public:
    explicit BusyError(const QString &message) : DataError(message, true) {}
};

// The link to the server failed: it could not be made, it dropped, or the
// server stopped answering within the client's own deadline.
class LinkError : public DataError
{
public:
    enum class Kind
    {
        Unreachable, // no connection could be made (nothing was sent)
        Lost,        // the connection dropped
        TimedOut,    // no answer within the deadline: the connection was dropped
        InDoubt,     // a COMMIT was sent and whether it took is not known yet
    };
    LinkError(Kind kind, const QString &message) : DataError(message), m_kind(kind) {}
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// Field, mask and date errors: no prefix.
class FieldError : public DataError
{
public:
    using DataError::DataError;
};

namespace msg {
inline const char *const closedDataset = "Cannot perform this operation on a closed dataset";
inline const char *const emptyDataset = "Cannot perform this operation on an empty dataset";
inline const char *const notEditing = "Dataset not in edit or insert mode";
inline const char *const readOnlyDataset = "Cannot modify a read-only dataset";
inline const char *const noIndexForFields = "No index for fields '%1'";
inline const char *const invalidDate = "'%1' is not a valid date";
inline const char *const invalidInteger = "'%1' is not a valid integer value for field '%2'";
inline const char *const fieldReadOnly = "Field '%1' cannot be modified";
inline const char *const fieldNotFound = "Field '%1' not found";
inline const char *const rowDeleted =
    "Este registro foi excluído em outro terminal. A lista foi atualizada";
inline const char *const rowConflict =
    "O campo %1 foi alterado em outro terminal para \"%2\". Confira e confirme de novo para "
    "gravar o seu valor";
inline const char *const masterMissing =
    "O aluguel deste filme foi excluído em outro terminal. Nada foi gravado";
inline const char *const writeDoneLinkLost = "A conexão caiu, mas a gravação foi concluída.";
inline const char *const writeNotDone =
    "A conexão caiu e a gravação não foi concluída; o que foi digitado continua na tela";
inline const char *const writeTimedOut =
    "O servidor de dados não respondeu em %1 s e a gravação não foi concluída; o que foi "
    "digitado continua na tela";
inline const char *const writeInDoubt =
    "A conexão caiu e o servidor de dados ainda não diz se a gravação foi concluída; o que foi "
    "digitado continua na tela. Confirme de novo quando o servidor voltar: nada será gravado "
    "duas vezes";
inline const char *const editWithoutLink =
    "%1.\nO que for digitado continua na tela e será gravado ao confirmar, quando o servidor "
    "de dados voltar.";
inline const char *const invalidInput = "Invalid input value.  Use escape key to abandon changes";
} // namespace msg

} // namespace store
