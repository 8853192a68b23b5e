#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// What the writer takes from the system before it trusts its caller with anything. A pupil starts
// it: everything the pupil can set (the environment, open descriptors, limits, a namespace of
// his own) is put right or refused here.

// Clears the environment, gives descriptors 0 to 2 a file each and closes every other one,
// ignores the signals a caller could use to cut a line short, and lifts the file size limit.
// Empty when the process can go on; otherwise why not.
QString settleProcess();

// Empty when the process sees the system's own users and groups (no user namespace of the
// caller's, in which the computer's name or the groups could be the caller's own); otherwise why.
QString namespaceMisfit();

// The record key at path: 32 bytes in a regular file of the writer's effective group that others
// cannot read. Nothing when it is not so; why in `why`.
std::optional<QByteArray> readRecordKey(const QString& path, QString& why);

// The real user's account name (the number when the system has no name for it).
QString callerAccount();

// The computer's name as the kernel has it.
QString computerName();

// 32 lower-case hex digits from the system's random source.
QString newRunId();

// Seconds since the epoch, from the kernel.
double secondsNow();
