#pragma once

// Programs that a test starts and waits for.
#include <signal.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace Zelvane::Testing {

// The program with the test's environment and extra "NAME=value" entries, its standard output and
// error written to outputFile in the working folder; -1 when it could not be started.
inline pid_t StartProgram(std::vector<std::string> arguments, const std::string& outputFile, const std::vector<std::string>& extraEnvironment = {})
{
	std::vector<char*> environment;
	for (char** variable = environ; *variable; variable++)
		environment.push_back(*variable);
	std::vector<std::string> extra = extraEnvironment;
	for (std::string& variable : extra)
		environment.push_back(variable.data());
	environment.push_back(nullptr);
	std::vector<char*> argv;
	for (std::string& argument : arguments)
		argv.push_back(argument.data());
	argv.push_back(nullptr);

	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
	posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
	pid_t pid = -1;
	const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environment.data());
	posix_spawn_file_actions_destroy(&actions);
	return spawned == 0 ? pid : -1;
}

// Waits up to limit for the child: its exit status, 128 + the signal that ended it, or -1 while it
// still runs.
inline int WaitForExit(pid_t pid, std::chrono::milliseconds limit)
{
	const auto end = std::chrono::steady_clock::now() + limit;
	while (true)
	{
		int status = 0;
		if (waitpid(pid, &status, WNOHANG) == pid)
			return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
		if (std::chrono::steady_clock::now() >= end)
			return -1;
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
}

// A child that outlived its test: killed and reaped.
inline void KillAndReap(pid_t pid)
{
	kill(pid, SIGKILL);
	WaitForExit(pid, std::chrono::seconds(10));
}

}
