/* EditorMixer: the editor's mixer strip at the left of its window, bound
 * to the selected track or bus lane, and the switching of the lanes'
 * meters. A component of the editor, which owns it and hands its public
 * interface's strip and meter calls to it; GUI thread only.
 */
#pragma once

#include <sigc++/trackable.h>

#include "config/editing.h"
#include "editor/editor_component.h"

class MixerStrip;
class TimeAxisView;
class XMLNode;

class EditorMixer : public EditorComponent, public sigc::trackable
{
public:
	explicit EditorMixer (Editor*);

	void create_editor_mixer ();
	void show_editor_mixer (bool);
	/* the strip follows the view's route; the control surfaces learn of
	 * it even while the strip is hidden */
	void set_selected_mixer_strip (TimeAxisView&);
	void current_mixer_strip_hidden ();
	void mixer_strip_width_changed ();
	void editor_mixer_button_toggled ();
	void maybe_add_mixer_strip_width (XMLNode&);
	/* the session goes: the strip goes with it */
	void drop_editor_mixer ();
	/* a lane went (following: the lane after it, or null): the strip
	 * moves there, or to another route lane, or hides */
	void editor_mixer_lane_gone (TimeAxisView* following);

	void start_updating_meters ();
	void stop_updating_meters ();
	void toggle_meter_updating ();

	bool meters_running () const { return _meters_running; }
	MixerStrip* current_mixer_strip () const { return _current_mixer_strip; }
	bool show_editor_mixer_when_tracks_arrive () const { return _show_editor_mixer_when_tracks_arrive; }
	Width mixer_strip_width () const { return _mixer_strip_width; }
	void set_mixer_strip_width (Width w) { _mixer_strip_width = w; }

private:
	/* made on first use, deleted by drop_editor_mixer */
	MixerStrip* _current_mixer_strip = nullptr;
	bool _show_editor_mixer_when_tracks_arrive = false;
	Width _mixer_strip_width = Wide;
	bool _meters_running = false;
};
