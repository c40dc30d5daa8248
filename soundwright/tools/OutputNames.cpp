/*
 * Picks an output path: the plain name first, then numbered names, each checked with the caller's
 * `taken`. For folder "out", name "Take" and ".wav", it tries out/Take.wav, then out/Take(1).wav,
 * and so on.
 */
#include "OutputNames.h"

QString WithTrailingSlash(const QString& folder) {
    return folder.endsWith('/') ? folder : folder + '/';
}

QString FreeOutputPath(const QString& folder, const QString& baseName, const QString& extension,
                       const std::function<bool(const QString& path)>& taken) {
    const QString dir = WithTrailingSlash(folder);
    const QString first = dir + baseName + extension;
    if (!taken(first)) return first;
    for (int n = 1; n <= kMaxOutputNameSuffix; ++n) {
        const QString candidate = QString("%1%2(%3)%4").arg(dir, baseName).arg(n).arg(extension);
        if (!taken(candidate)) return candidate;
    }
    return QString();
}
