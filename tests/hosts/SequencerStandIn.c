// Preloaded into Qtractor, this stands in for the ALSA sequencer where the kernel has none: the client opens, makes its
// ports and queue, sees no other client, and its events go nowhere. The calls that only fill records stay ALSA's own.
#include <alsa/asoundlib.h>
#include <errno.h>
#include <poll.h>
#include <unistd.h>

static const int kClientId = 128;  // the first number the kernel gives a user client
static int quiet[2] = {-1, -1};    // a pipe that no one writes, for the client's input thread to wait on
static int nextPort;

int snd_seq_open(snd_seq_t** seq, const char* name, int streams, int mode) {
    if (quiet[0] < 0 && pipe(quiet) != 0) return -errno;
    *seq = (snd_seq_t*)quiet;
    return 0;
}
int snd_seq_close(snd_seq_t* seq) { return 0; }
int snd_seq_client_id(snd_seq_t* seq) { return kClientId; }
int snd_seq_set_client_name(snd_seq_t* seq, const char* name) { return 0; }
int snd_seq_alloc_queue(snd_seq_t* seq) { return 0; }
int snd_seq_free_queue(snd_seq_t* seq, int queue) { return 0; }
int snd_seq_control_queue(snd_seq_t* seq, int queue, int type, int value, snd_seq_event_t* event) { return 0; }
int snd_seq_set_queue_tempo(snd_seq_t* seq, int queue, snd_seq_queue_tempo_t* tempo) { return 0; }
int snd_seq_get_queue_tempo(snd_seq_t* seq, int queue, snd_seq_queue_tempo_t* tempo) { return 0; }
int snd_seq_set_queue_timer(snd_seq_t* seq, int queue, snd_seq_queue_timer_t* timer) { return 0; }
int snd_seq_get_queue_status(snd_seq_t* seq, int queue, snd_seq_queue_status_t* status) { return 0; }
int snd_seq_create_simple_port(snd_seq_t* seq, const char* name, unsigned int caps, unsigned int type) {
    return nextPort++;
}
int snd_seq_delete_simple_port(snd_seq_t* seq, int port) { return 0; }
int snd_seq_get_port_info(snd_seq_t* seq, int port, snd_seq_port_info_t* info) { return 0; }
int snd_seq_set_port_info(snd_seq_t* seq, int port, snd_seq_port_info_t* info) { return 0; }
int snd_seq_get_any_client_info(snd_seq_t* seq, int client, snd_seq_client_info_t* info) { return -ENOENT; }
int snd_seq_get_any_port_info(snd_seq_t* seq, int client, int port, snd_seq_port_info_t* info) { return -ENOENT; }
int snd_seq_query_next_client(snd_seq_t* seq, snd_seq_client_info_t* info) { return -ENOENT; }
int snd_seq_query_next_port(snd_seq_t* seq, snd_seq_port_info_t* info) { return -ENOENT; }
int snd_seq_query_port_subscribers(snd_seq_t* seq, snd_seq_query_subscribe_t* query) { return -ENOENT; }
int snd_seq_subscribe_port(snd_seq_t* seq, snd_seq_port_subscribe_t* subscription) { return 0; }
int snd_seq_unsubscribe_port(snd_seq_t* seq, snd_seq_port_subscribe_t* subscription) { return 0; }
int snd_seq_event_output(snd_seq_t* seq, snd_seq_event_t* event) { return 0; }
int snd_seq_event_output_direct(snd_seq_t* seq, snd_seq_event_t* event) { return 0; }
int snd_seq_drain_output(snd_seq_t* seq) { return 0; }
int snd_seq_drop_output(snd_seq_t* seq) { return 0; }
int snd_seq_drop_input(snd_seq_t* seq) { return 0; }
int snd_seq_remove_events(snd_seq_t* seq, snd_seq_remove_events_t* which) { return 0; }
int snd_seq_event_input(snd_seq_t* seq, snd_seq_event_t** event) { return -EAGAIN; }
int snd_seq_event_input_pending(snd_seq_t* seq, int fetch) { return 0; }
int snd_seq_free_event(snd_seq_event_t* event) { return 0; }
int snd_seq_poll_descriptors_count(snd_seq_t* seq, short events) { return 1; }
int snd_seq_poll_descriptors(snd_seq_t* seq, struct pollfd* descriptors, unsigned int space, short events) {
    if (space < 1) return 0;
    descriptors[0] = (struct pollfd){.fd = quiet[0], .events = POLLIN};
    return 1;
}
