// Runs a check as an ordinary user, for the tests of files and folders that
// permissions keep from being read or written. Root reads and writes whatever
// the mode bits say, and CI runs as root: there the check runs in a child that
// first hands the test's files to the unprivileged user "nobody" and then
// becomes that user; for anyone else it runs in a child as the same user. The
// check uses the usual EXPECT/ASSERT macros: the child prints its failures as
// they happen and reports through its exit code; it ends with _exit, so no
// destructor of the test (a temporary folder's) runs twice.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

constexpr uid_t Nobody_Id = 65534;

// "" when the check held in the child; otherwise what went wrong. hand_over
// names the files and folders (taken with their contents) the check needs.
inline std::string Run_Unprivileged(const std::vector<std::string>& hand_over,
                                    const std::function<void()>& check) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child < 0) return "no fork";
    if (child == 0) {
        ::close(pipe_fds[0]);
        std::string failure;
        if (::geteuid() == 0) {
            for (const auto& top : hand_over) {
                std::error_code ec;
                if (::lchown(top.c_str(), Nobody_Id, Nobody_Id) != 0) failure = "cannot hand over " + top;
                if (std::filesystem::is_directory(top, ec))
                    for (const auto& e : std::filesystem::recursive_directory_iterator(top, ec))
                        if (::lchown(e.path().c_str(), Nobody_Id, Nobody_Id) != 0)
                            failure = "cannot hand over " + e.path().string();
            }
            if (failure.empty() && (::setgroups(0, nullptr) != 0 || ::setgid(Nobody_Id) != 0 ||
                                    ::setuid(Nobody_Id) != 0 || ::setuid(0) == 0))
                failure = "cannot become the user nobody";
        }
        if (failure.empty()) {
            check();
            if (::testing::Test::HasFailure()) failure = "the check failed as an unprivileged user (see above)";
        }
        std::fflush(stdout);
        if (!failure.empty()) (void)!::write(pipe_fds[1], failure.data(), failure.size());
        ::close(pipe_fds[1]);
        ::_exit(failure.empty() ? 0 : 1);
    }
    ::close(pipe_fds[1]);
    std::string said;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) said.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe_fds[0]);
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return "lost the child";
    if (!WIFEXITED(status)) return "child ended by a signal";
    if (WEXITSTATUS(status) != 0) return said.empty() ? "child failed without a word" : said;
    return "";
}
