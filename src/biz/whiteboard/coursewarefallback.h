#pragma once

#include <QString>

// The order in which a lesson's courseware is fetched: the courseware URL, the same URL over
// HTTPS, the back-up URL, and then the empty document installed with the program. Counts the
// downloads started; decides what follows a failed one. No I/O.
class CoursewareFallback
{
public:
    enum class Next
    {
        Download, // download the address given
        OpenEmpty, // give up downloading: open the empty document
    };

    static constexpr int kHttpsAttempt = 2; // the attempt that tries HTTPS
    static constexpr int kBackupAttempt = 3; // the attempt that tries the back-up URL

    // The courseware and its back-up; the attempt counter starts again.
    void setMaterial(const QString& courseId, const QString& url, const QString& backupUrl);
    QString courseId() const { return m_courseId; }
    QString url() const { return m_url; }
    QString backupUrl() const { return m_backupUrl; }

    int attempts() const { return m_attempts; }
    void noteStarted() { ++m_attempts; }
    void restart() { m_attempts = 0; }

    // What follows the failure of the attempt counted last; *url receives the address to fetch.
    Next afterFailure(QString* url) const;

    // The URL with every "http://" replaced by "https://" (an HTTPS URL stays as it is).
    static QString httpsForm(const QString& url);
    // True when the address has no characters but blanks.
    static bool isBlank(const QString& url) { return url.trimmed().isEmpty(); }

private:
    QString m_courseId;
    QString m_url;
    QString m_backupUrl;
    int m_attempts = 0;
};
