/* What the C tests of the flat interface share: cases run each in a process
   of its own under a watchdog, and the simulated module started with what it
   prints read back. */
#ifndef SENSORLINK_C_TEST_SUPPORT_H
#define SENSORLINK_C_TEST_SUPPORT_H

#include <signal.h>
#include <spawn.h>
#include <stdatomic.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

/* The checks of one test program (or of one case, in its process) that failed. */
static int failures = 0;

#define CHECK(condition)                                                                                               \
    do                                                                                                                 \
    {                                                                                                                  \
        if (! (condition))                                                                                             \
        {                                                                                                              \
            ++failures;                                                                                                \
            fprintf (stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);                             \
        }                                                                                                              \
    } while (0)

static inline int isAllZero (const void* record, size_t size)
{
    const unsigned char* bytes = (const unsigned char*) record;

    for (size_t i = 0; i < size; ++i)
        if (bytes[i] != 0)
            return 0;

    return 1;
}

#define ALL_ZERO(record) isAllZero (&(record), sizeof (record))

static inline void sleepMs (int ms)
{
    struct timespec t = { ms / 1000, (ms % 1000) * 1000000L };
    nanosleep (&t, NULL);
}

/* Waits for a flag, up to the limit (generous: a loaded machine may be slow to set it); whether it was set. */
static inline int waitFor (atomic_int* flag, int limitMs)
{
    for (int i = 0; i < limitMs && atomic_load (flag) == 0; ++i)
        sleepMs (1);

    return atomic_load (flag) != 0;
}

struct Case
{
    const char* name;
    void (*run) (void);
};

/* Runs each case in a process of its own, so that one that crashes names itself and leaves the others to run,
   and one that hangs is ended by SIGALRM after watchdogSeconds (handled by onAlarm in the case's process, when
   given). A case fails when its count of failed checks is above 0 at its end. Returns main's exit status. */
static inline int runCases (const struct Case* cases, size_t count, const int* failures, unsigned watchdogSeconds,
                            void (*onAlarm) (int))
{
    int failed = 0;

    for (size_t i = 0; i < count; ++i)
    {
        fflush (stdout);
        fflush (stderr);
        const pid_t child = fork();

        if (child == 0)
        {
            if (onAlarm != NULL)
                signal (SIGALRM, onAlarm);

            alarm (watchdogSeconds);
            cases[i].run();
            fflush (stderr);
            /* Without the exit handlers: the library's threads of a case may still run. */
            _exit (*failures == 0 ? 0 : 1);
        }

        int status = 0;

        if (child < 0 || waitpid (child, &status, 0) != child)
        {
            fprintf (stderr, "%s: could not run\n", cases[i].name);
            ++failed;
        }
        else if (WIFSIGNALED (status))
        {
            fprintf (stderr, "%s: ended by signal %d (%s)\n", cases[i].name, WTERMSIG (status),
                     strsignal (WTERMSIG (status)));
            ++failed;
        }
        else if (WEXITSTATUS (status) != 0)
        {
            fprintf (stderr, "%s: failed (exit status %d)\n", cases[i].name, WEXITSTATUS (status));
            ++failed;
        }
    }

    printf ("%zu cases, %d failed\n", count, failed);
    return failed == 0 ? 0 : 1;
}

#ifdef SENSORLINK_SIM_TOOL
/* Starts the simulated module with these options (a NULL-ended list); what it prints comes on *output, which
   the caller closes. -1 when it did not start. */
static inline pid_t startModule (char* const options[], FILE** output)
{
    char* argv[16] = { SENSORLINK_SIM_TOOL };

    for (size_t i = 0; options[i] != NULL && i + 2 < sizeof (argv) / sizeof (argv[0]); ++i)
        argv[i + 1] = options[i];

    *output = NULL;
    int out[2];

    if (pipe (out) != 0)
        return -1;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose (&actions, out[0]);
    pid_t pid = -1;
    extern char** environ;

    if (posix_spawn (&pid, SENSORLINK_SIM_TOOL, &actions, NULL, argv, environ) != 0)
        pid = -1;

    posix_spawn_file_actions_destroy (&actions);
    close (out[1]);
    *output = fdopen (out[0], "r");

    if (*output == NULL)
        close (out[0]);

    return pid;
}
#endif

#endif
