/* SessionClick: the session's metronome, owned by the session and
 * reached by its own code only: the click and the count-in the process
 * thread makes each block, the options it follows, and the delivery of
 * the block to the click's output (the ports part's) and the master. */

#pragma once

#include <atomic>
#include <string>
#include <vector>

#include <kiln/signals.h>

#include "sorrel/types.h"

namespace SORREL {

class Session;

class SessionClick
{
public:
	explicit SessionClick (Session&);

	SessionClick (SessionClick const&) = delete;
	SessionClick& operator= (SessionClick const&) = delete;

private:
	friend class Session;
	friend class SessionPorts;
	friend class SessionRecord;

	/* process thread: a block of the count-in's clicks into the master */
	void rt_count_in (pframes_t nframes);
	/* process thread: the metronome's clicks on the beats of this block
	 * into the master, while rolling at normal speed with "clicking" on
	 * (and recording, with "click-record-only") */
	void rt_click (samplepos_t pos, pframes_t nframes);
	/* the click sound, into samples since it began: a short decaying
	 * tone, higher on the first beat of a bar */
	float click_value (samplecnt_t into, bool accent) const;
	void click_option_changed (std::string const&);
	/* process thread: the block of _click to the click's output, and a
	 * sounding one to the master while that is connected nowhere */
	void rt_deliver_click (pframes_t nframes, bool sounding);

	Session& _session;
	std::atomic<bool> _click_emphasis { true };
	std::atomic<bool> _clicking { false };
	std::atomic<bool> _click_record_only { false };
	samplecnt_t _rt_click_into = -1; // into the sounding click, -1 none
	bool _rt_click_accent = false;
	Kiln::ScopedConnection _click_option_connection;
	std::atomic<float> _click_gain { 1.f };
	samplecnt_t _rt_count_in_done = 0;
	samplecnt_t _rt_count_in_left = 0;
	std::vector<Sample> _click;
};

} // namespace SORREL
