/*
 * Lets calling code use plain libpq names although the library is mapped only at run time. One
 * macro list names the functions; it is expanded here into a struct of function pointers and again
 * where load() resolves them, so the two stay in step. Below the struct, a macro per function
 * turns its PQ name into a read of that struct through libpq(), which loads the library on first
 * use and throws DataError when that fails. Types and constants still come from libpq-fe.h at
 * compile time.
 */
#pragma once

// libpq is loaded only when a server is first used: a shop on its own files
// never maps it, nor the TLS, Kerberos and LDAP libraries it brings. The
// functions the store calls are read into one table once; each PQ... name
// below stands for its entry, so the calling code reads as plain libpq.
// Include this instead of <libpq-fe.h>; the program does not link libpq.

#include <QString>
#include <libpq-fe.h>

// The one list of functions, applied to whatever macro is passed as X. A new function needs an
// entry here and a #define at the bottom: without the entry, the #define names a member that does
// not exist and compilation stops; without the #define, the call goes to libpq's own symbol, which
// the program does not link.
#define ZENDRA_LIBPQ_FUNCTIONS(X)                                                            \
    X(PQbackendPID)                                                                          \
    X(PQcancel)                                                                              \
    X(PQclear)                                                                               \
    X(PQcmdTuples)                                                                           \
    X(PQconnectPoll)                                                                         \
    X(PQconnectStartParams)                                                                  \
    X(PQconnectdbParams)                                                                     \
    X(PQconnectionNeedsPassword)                                                             \
    X(PQconninfoFree)                                                                        \
    X(PQconninfoParse)                                                                       \
    X(PQconsumeInput)                                                                        \
    X(PQerrorMessage)                                                                        \
    X(PQexec)                                                                                \
    X(PQexecParams)                                                                          \
    X(PQexecPrepared)                                                                        \
    X(PQfinish)                                                                              \
    X(PQflush)                                                                               \
    X(PQfname)                                                                               \
    X(PQfreeCancel)                                                                          \
    X(PQfreemem)                                                                             \
    X(PQftype)                                                                               \
    X(PQgetCancel)                                                                           \
    X(PQgetCopyData)                                                                         \
    X(PQgetResult)                                                                           \
    X(PQgetisnull)                                                                           \
    X(PQgetlength)                                                                           \
    X(PQgetvalue)                                                                            \
    X(PQisBusy)                                                                              \
    X(PQnfields)                                                                             \
    X(PQnotifies)                                                                            \
    X(PQntuples)                                                                             \
    X(PQprepare)                                                                             \
    X(PQputCopyData)                                                                         \
    X(PQputCopyEnd)                                                                          \
    X(PQresultErrorField)                                                                    \
    X(PQresultErrorMessage)                                                                  \
    X(PQresultStatus)                                                                        \
    X(PQsendPrepare)                                                                         \
    X(PQsendQuery)                                                                           \
    X(PQsendQueryParams)                                                                     \
    X(PQsendQueryPrepared)                                                                   \
    X(PQserverVersion)                                                                       \
    X(PQsetNoticeProcessor)                                                                  \
    X(PQsetSingleRowMode)                                                                    \
    X(PQsetnonblocking)                                                                      \
    X(PQsocket)                                                                              \
    X(PQstatus)                                                                              \
    X(PQtransactionStatus)

namespace store::pg {

// One pointer per listed function, null until filled. load() resolves each entry or throws, so a
// table obtained from libpq() has no null pointer, while a LibPq constructed elsewhere starts all
// null and must not be called through.
struct LibPq
{
// The type comes from the declaration in libpq-fe.h, so a call through the table is checked like a
// direct one. PQstatus becomes decltype(&::PQstatus) PQstatus = nullptr. The leading :: picks the
// global function and not the member of the same name, and decltype does not evaluate its operand,
// so nothing is left for the linker to find.
#define ZENDRA_LIBPQ_ENTRY(name) decltype(&::name) name = nullptr;
    // Must be expanded before the macros at the bottom are defined: with them in force the member
    // names would themselves be replaced by libpq() calls and the struct would not compile.
    ZENDRA_LIBPQ_FUNCTIONS(ZENDRA_LIBPQ_ENTRY)
#undef ZENDRA_LIBPQ_ENTRY
};

// The table, the library loaded on the first call. DataError (in
// Portuguese) when it cannot be found or lacks a function; tried again on
// the next call.
const LibPq &libpq();
// Empty once the library is loaded (loading it); otherwise why it cannot be.
QString libpqProblem();

} // namespace store::pg

// LibPq.cpp fills the table under the functions' own names.
#ifndef ZENDRA_LIBPQ_TABLE_ONLY
#define PQbackendPID ::store::pg::libpq().PQbackendPID
// A macro is not expanded again inside its own replacement, so the trailing PQcancel stays the
// member's name. Having no argument list, the macro also works as a value: Connection::canceller()
// copies the pointer once and calls it later without going through libpq().
#define PQcancel ::store::pg::libpq().PQcancel
// Naming the function runs libpq(), whatever the argument. Result::clear() therefore tests for
// null first, so that destroying an empty Result loads nothing.
#define PQclear ::store::pg::libpq().PQclear
#define PQcmdTuples ::store::pg::libpq().PQcmdTuples
#define PQconnectPoll ::store::pg::libpq().PQconnectPoll
#define PQconnectStartParams ::store::pg::libpq().PQconnectStartParams
// Blocks until the attempt ends, so reconnectInBackground() calls it on a thread of its own.
#define PQconnectdbParams ::store::pg::libpq().PQconnectdbParams
#define PQconnectionNeedsPassword ::store::pg::libpq().PQconnectionNeedsPassword
#define PQconninfoFree ::store::pg::libpq().PQconninfoFree
#define PQconninfoParse ::store::pg::libpq().PQconninfoParse
#define PQconsumeInput ::store::pg::libpq().PQconsumeInput
#define PQerrorMessage ::store::pg::libpq().PQerrorMessage
#define PQexec ::store::pg::libpq().PQexec
#define PQexecParams ::store::pg::libpq().PQexecParams
#define PQexecPrepared ::store::pg::libpq().PQexecPrepared
#define PQfinish ::store::pg::libpq().PQfinish
#define PQflush ::store::pg::libpq().PQflush
#define PQfname ::store::pg::libpq().PQfname
#define PQfreeCancel ::store::pg::libpq().PQfreeCancel
// For memory libpq allocated and the caller owns, here the error text of PQconninfoParse and the
// notes from PQnotifies. On Windows the library may use another heap, so free() is no substitute.
#define PQfreemem ::store::pg::libpq().PQfreemem
#define PQftype ::store::pg::libpq().PQftype
#define PQgetCancel ::store::pg::libpq().PQgetCancel
#define PQgetCopyData ::store::pg::libpq().PQgetCopyData
#define PQgetResult ::store::pg::libpq().PQgetResult
#define PQgetisnull ::store::pg::libpq().PQgetisnull
#define PQgetlength ::store::pg::libpq().PQgetlength
#define PQgetvalue ::store::pg::libpq().PQgetvalue
#define PQisBusy ::store::pg::libpq().PQisBusy
#define PQnfields ::store::pg::libpq().PQnfields
#define PQnotifies ::store::pg::libpq().PQnotifies
#define PQntuples ::store::pg::libpq().PQntuples
#define PQprepare ::store::pg::libpq().PQprepare
#define PQputCopyData ::store::pg::libpq().PQputCopyData
#define PQputCopyEnd ::store::pg::libpq().PQputCopyEnd
#define PQresultErrorField ::store::pg::libpq().PQresultErrorField
#define PQresultErrorMessage ::store::pg::libpq().PQresultErrorMessage
#define PQresultStatus ::store::pg::libpq().PQresultStatus
#define PQsendPrepare ::store::pg::libpq().PQsendPrepare
#define PQsendQuery ::store::pg::libpq().PQsendQuery
#define PQsendQueryParams ::store::pg::libpq().PQsendQueryParams
#define PQsendQueryPrepared ::store::pg::libpq().PQsendQueryPrepared
#define PQserverVersion ::store::pg::libpq().PQserverVersion
#define PQsetNoticeProcessor ::store::pg::libpq().PQsetNoticeProcessor
#define PQsetSingleRowMode ::store::pg::libpq().PQsetSingleRowMode
#define PQsetnonblocking ::store::pg::libpq().PQsetnonblocking
#define PQsocket ::store::pg::libpq().PQsocket
#define PQstatus ::store::pg::libpq().PQstatus
#define PQtransactionStatus ::store::pg::libpq().PQtransactionStatus
#endif
