/* MainClock: the primary and secondary transport clocks. Each follows the
 * playhead and shows either the absolute position or, in a delta mode kept
 * in the GUI configuration, its distance from the editor's edit point or
 * from the origin marker; its menu chooses the mode and reaches the tempo
 * and meter at its time.
 *
 * GUI thread only.
 */
#pragma once

#include <string>

#include "transport/audio_clock.h"

class MainClock : public AudioClock
{
public:
	MainClock (std::string const& clock_name, std::string const& widget_name, bool primary);

	void set (SORREL::samplepos_t when, bool force = false, SORREL::samplecnt_t offset = 0);
	void set_session (SORREL::Session*);

	/* the position the clock stands for, whatever it shows */
	SORREL::samplepos_t absolute_time () const;

	/* 0 absolute, 1 delta to the edit point, 2 delta to the origin marker */
	void set_display_delta_mode (int mode);
	int display_delta_mode () const;

	void edit_current_tempo ();
	void edit_current_meter ();
	void insert_new_tempo ();
	void insert_new_meter ();

	/* a position and the length from start to end as the primary clock
	 * shows them (samples while there is none), for the read-out beside
	 * the pointer; empty without a session */
	static std::string primary_time_text (SORREL::Session*, SORREL::samplepos_t);
	static std::string primary_duration_text (SORREL::Session*, SORREL::samplepos_t start, SORREL::samplepos_t end);

protected:
	void build_ops_menu ();

private:
	bool is_primary;
	bool building_menu;

	/* an action that opens a window of the editor's, when it is there */
	static void run_editor_action (const char* name);
};
