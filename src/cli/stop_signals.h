// The signals that stop a batch and each of its workers: the terminal's
// interrupt and hang-up, and termination.
#pragma once

// Makes handler catch SIGINT, SIGHUP and SIGTERM, without SA_RESTART so that
// a signal wakes a waiting call. An interrupt or hang-up that the process
// was started to ignore, as a background job of a script or under nohup,
// stays ignored; termination is always caught, for it is how a batch stops
// its workers.
void handle_stop_signals(void (*handler)(int));
