#pragma once

#include <QString>

// A path shortened to fit the progress window's message line: at most 37
// characters stay whole; longer paths keep their first three characters,
// "..." and their last 43 characters. Separators are the system's own.
QString displayPath(const QString &path);
