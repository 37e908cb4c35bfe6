#include "app/support/CrashHandler.h"

#include "platform/system/StandardFolders.h"

#include <QDir>

#include <array>
#include <csignal>
#include <cstring>
#include <ctime>

#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Everything the handler needs is prepared beforehand: it may only call what is async-signal-safe.
std::array<char, 4096> folderPath{};
std::array<char, 256> namePrefix{};
std::array<char, 1024> header{};
constexpr int handledSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};

/// Appends to a fixed buffer, never past its end.
struct Text {
    char* begin;
    std::size_t capacity;
    std::size_t length = 0;

    void add(const char* text)
    {
        while (*text && length + 1 < capacity)
            begin[length++] = *text++;
        begin[length] = '\0';
    }

    void add(unsigned long long number, int minimumDigits = 1)
    {
        char digits[24];
        int count = 0;
        do {
            digits[count++] = char('0' + number % 10);
            number /= 10;
        } while (number > 0 || count < minimumDigits);
        char reversed[24];
        for (int index = 0; index < count; ++index)
            reversed[index] = digits[count - 1 - index];
        reversed[count] = '\0';
        add(reversed);
    }
};

const char* signalName(int number)
{
    switch (number) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    case SIGTRAP: return "SIGTRAP";
    case SIGSYS: return "SIGSYS";
    default: return "?";
    }
}

/// "YYYY-MM-DD HH:MM:SS UTC", without the C library's time functions, which are not safe here.
void addDate(Text& text, long long seconds)
{
    long long days = seconds / 86400;
    const long long ofDay = seconds % 86400;
    // Days to the civil date, counted in eras of 400 years from 1 March of the year 0.
    days += 719468;
    const long long era = days / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long monthIndex = (5 * dayOfYear + 2) / 153;
    const long long day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const long long month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    const long long year = yearOfEra + era * 400 + (month <= 2);
    text.add(static_cast<unsigned long long>(year), 4);
    text.add("-");
    text.add(static_cast<unsigned long long>(month), 2);
    text.add("-");
    text.add(static_cast<unsigned long long>(day), 2);
    text.add(" ");
    text.add(static_cast<unsigned long long>(ofDay / 3600), 2);
    text.add(":");
    text.add(static_cast<unsigned long long>(ofDay / 60 % 60), 2);
    text.add(":");
    text.add(static_cast<unsigned long long>(ofDay % 60), 2);
    text.add(" UTC");
}

void writeAll(int file, const char* bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t written = ::write(file, bytes, count);
        if (written <= 0)
            return;
        bytes += written;
        count -= std::size_t(written);
    }
}

void onCrash(int number, siginfo_t*, void*)
{
    const long long now = static_cast<long long>(::time(nullptr));
    char path[4096 + 320];
    Text name{path, sizeof path};
    name.add(folderPath.data());
    name.add("/");
    name.add(namePrefix.data());
    name.add("-");
    name.add(static_cast<unsigned long long>(now));
    name.add("-");
    name.add(static_cast<unsigned long long>(::getpid()));
    name.add(".crash");

    const int file = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (file >= 0) {
        char lines[512];
        Text text{lines, sizeof lines};
        text.add(header.data());
        text.add("Date/Time:  ");
        addDate(text, now);
        text.add("\nSignal:     ");
        text.add(static_cast<unsigned long long>(number));
        text.add(" (");
        text.add(signalName(number));
        text.add(")\n\nBacktrace:\n");
        writeAll(file, lines, text.length);
        void* frames[128];
        ::backtrace_symbols_fd(frames, ::backtrace(frames, 128), file);
        ::fsync(file);
        ::close(file);
    }
    // Then as if there had been no handler, so that the process ends as it would have.
    ::signal(number, SIG_DFL);
    ::raise(number);
}

void copyInto(auto& buffer, const QByteArray& bytes)
{
    std::strncpy(buffer.data(), bytes.constData(), buffer.size() - 1);
}

} // namespace

QString crashLogFolder()
{
    return folderOfType(StandardFolder::state) + "/Crash Reports";
}

void installCrashHandler(const QString& folder, const QString& applicationName, const QString& version)
{
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    copyInto(folderPath, QFile::encodeName(folder));
    copyInto(namePrefix, QFile::encodeName(applicationName));
    copyInto(header, ("Process:    " + applicationName + "\nVersion:    " + version + "\n").toUtf8());

    // The first call loads what unwinding needs, which the handler could not do safely.
    void* frames[4];
    ::backtrace(frames, 4);

    // Its own stack, so that running out of stack is reported too.
    static std::array<char, 64 * 1024> stack;
    stack_t alternate{};
    alternate.ss_sp = stack.data();
    alternate.ss_size = stack.size();
    ::sigaltstack(&alternate, nullptr);

    struct sigaction action {};
    action.sa_sigaction = onCrash;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int number : handledSignals)
        ::sigaction(number, &action, nullptr);
}
