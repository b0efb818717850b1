/* AudioTimeAxisView: the editor lane of an audio track or bus. The route
 * lane does almost everything; this lane makes the audio region
 * container, colours its regions by the route, names the header's style
 * by track or bus and by selection, keeps whether the lane is shown in
 * the GUI state ("visible"), and shows a track's playlist at the
 * editor's first idle (at once when the editor has already idled). A
 * bus's container stays empty.
 *
 * Made and owned by the editor, which calls set_route right after
 * construction. GUI thread only. */
#pragma once

#include "lanes/route_time_axis.h"

class AudioStreamView;

class AudioTimeAxisView : public RouteTimeAxisView
{
public:
	AudioTimeAxisView (PublicEditor&, SORREL::Session*, SorrelCanvas::Canvas&);
	~AudioTimeAxisView () override;

	void set_route (boost::shared_ptr<SORREL::Route>) override;
	uint32_t show_at (double y, int& nth, Gtk::VBox* parent) override;
	void hide () override;
	void first_idle () override;
	void route_active_changed () override;
	void create_automation_child (Tessera::Parameter const&, bool show) override;
	void show_all_automation (bool for_selected_lanes = false) override;
	void show_existing_automation (bool for_selected_lanes = false) override;
	void hide_all_automation (bool for_selected_lanes = false) override;

	void update_control_names ();
	void parameter_changed (std::string const& key);

	/* the lane's container, when it is an audio one */
	AudioStreamView* audio_view () const;

private:
	/* runs op on every selected audio lane, in the selection's order */
	void apply_to_selected_audio_lanes (void (AudioTimeAxisView::*op) (bool));
};
