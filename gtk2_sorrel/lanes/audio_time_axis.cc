/*
 * Fills in what the route lane leaves open for audio. set_route does the assembling: it puts the
 * container in place, lets RouteTimeAxisView set itself up around it, then colours it, names the
 * header and, for a track, attaches the playlist. The three bulk automation methods share one
 * shape, with a selection branch that comes back to the same method once per lane. show_at and
 * hide write the GUI state before the base class acts.
 */
#include "lanes/audio_time_axis.h"

#include "kiln/error.h"
#include "kiln/string_convert.h"
#include "sorrel/audio_track.h"
#include "sorrel/event_type_map.h"

#include "config/ui_configuration.h"
#include "config/utils.h"
#include "lanes/audio_streamview.h"
#include "lanes/public_editor.h"
#include "lanes/selection.h"
#include "lanes/track_view_list.h"

AudioTimeAxisView::AudioTimeAxisView (PublicEditor& ed, SORREL::Session* s, SorrelCanvas::Canvas& canvas)
	: SessionHandlePtr (s)
	, RouteTimeAxisView (ed, s, canvas)
{
	// Connected before set_route has made a container, which is why parameter_changed tests _view.
	UIConfiguration::instance ().ParameterChanged.connect (
		sigc::mem_fun (*this, &AudioTimeAxisView::parameter_changed));
}

AudioTimeAxisView::~AudioTimeAxisView () {}

void
AudioTimeAxisView::set_route (boost::shared_ptr<SORREL::Route> r)
{
	_route = r;
	/* before the route lane's set-up, which applies the saved layer
	 * display to it */
	delete _view;
	_view = new AudioStreamView (*this);

	RouteTimeAxisView::set_route (r);

	_view->apply_color (SORREL_UI_UTILS::gdk_color_to_rgba (color ()), StreamView::RegionViews);

	char const* const base = is_track () ? "AudioTrackControlsBaseUnselected" : "AudioBusControlsBaseUnselected";
	controls_ebox.set_name (base);
	time_axis_frame.set_name (base);

	update_control_names ();
	watch_panner_shell ();

	if (is_track ()) {
		// Connected ahead of first_idle (), so a view announced while attach () runs already has
		// its listener.
		_view->ViewAdded.connect (sigc::mem_fun (*this, &AudioTimeAxisView::region_view_added));
		if (editor.have_idled ()) {
			first_idle ();
		}
	}
}

void
AudioTimeAxisView::first_idle ()
{
	// The track test is repeated here because this is public and may be called on a bus lane as
	// well.
	if (is_track ()) {
		_view->attach ();
	}
}

// NullAutomation and PluginAutomation are passed over without a message; whatever falls to the
// default is reported and adds no child. A new automatable type therefore needs a case here before
// its child can appear.
void
AudioTimeAxisView::create_automation_child (Tessera::Parameter const& param, bool show)
{
	switch (param.type ()) {
	case SORREL::NullAutomation:
	case SORREL::PluginAutomation:
		return;
	case SORREL::GainAutomation:
	case SORREL::TrimAutomation:
	case SORREL::MuteAutomation:
	case SORREL::PanAzimuthAutomation:
	case SORREL::PanElevationAutomation:
	case SORREL::PanWidthAutomation:
		RouteTimeAxisView::create_automation_child (param, show);
		return;
	case SORREL::BusSendLevel:
		/* the send level of a bus rides on its trim: the same child
		 * lane, never a second one beside it */
		RouteTimeAxisView::create_automation_child (Tessera::Parameter (SORREL::TrimAutomation), show);
		return;
	default:
		Kiln::error << "AudioTimeAxisView: unknown automation child "
			    << SORREL::EventTypeMap::instance ().to_symbol (param) << endmsg;
		return;
	}
}

/* The route lane's bulk operation asks for one redraw at its end; this
 * lane keeps the children quiet around it and asks once more itself,
 * so a bulk change costs two redraws however many children it touches. */
void
AudioTimeAxisView::show_all_automation (bool for_selected_lanes)
{
	// Each selected lane is called with false, so the recursion is one level deep, and this lane
	// changes only if it is selected itself.
	if (for_selected_lanes) {
		apply_to_selected_audio_lanes (&AudioTimeAxisView::show_all_automation);
		return;
	}
	suppress_redraw = true;
	RouteTimeAxisView::show_all_automation (false);
	suppress_redraw = false;
	// The flag must be down again before the lane asks for its own redraw.
	request_redraw ();
}

void
AudioTimeAxisView::show_existing_automation (bool for_selected_lanes)
{
	if (for_selected_lanes) {
		apply_to_selected_audio_lanes (&AudioTimeAxisView::show_existing_automation);
		return;
	}
	suppress_redraw = true;
	RouteTimeAxisView::show_existing_automation (false);
	suppress_redraw = false;
	request_redraw ();
}

void
AudioTimeAxisView::hide_all_automation (bool for_selected_lanes)
{
	if (for_selected_lanes) {
		apply_to_selected_audio_lanes (&AudioTimeAxisView::hide_all_automation);
		return;
	}
	suppress_redraw = true;
	RouteTimeAxisView::hide_all_automation (false);
	suppress_redraw = false;
	request_redraw ();
}

void
AudioTimeAxisView::apply_to_selected_audio_lanes (void (AudioTimeAxisView::*op) (bool))
{
	/* a copy: an operation may change the selection under us */
	for (TimeAxisView* tv : TrackViewList (editor.get_selection ().tracks)) {
		// Selected lanes of other kinds fail the cast and are passed over.
		if (AudioTimeAxisView* a = dynamic_cast<AudioTimeAxisView*> (tv)) {
			(a->*op) (false);
		}
	}
}

uint32_t
AudioTimeAxisView::show_at (double y, int& nth, Gtk::VBox* parent)
{
	std::string v;
	Kiln::bool_to_string (true, v);
	set_gui_property ("visible", v);
	return TimeAxisView::show_at (y, nth, parent);
}

void
AudioTimeAxisView::hide ()
{
	std::string v;
	Kiln::bool_to_string (false, v);
	set_gui_property ("visible", v);
	TimeAxisView::hide ();
}

void
AudioTimeAxisView::update_control_names ()
{
	set_control_names (is_audio_track () ? "AudioTrackControlsBase" : "BusControlsBase");
}

void
AudioTimeAxisView::route_active_changed ()
{
	RouteTimeAxisView::route_active_changed ();
	update_control_names ();
	show_active_state ();
}

void
AudioTimeAxisView::parameter_changed (std::string const& key)
{
	if (key == "vertical-region-gap" && _view) {
		_view->update_contents_height ();
	}
}

AudioStreamView*
AudioTimeAxisView::audio_view () const
{
	// Null when the container is of another kind, and also while there is none, as dynamic_cast
	// passes a null pointer through.
	return dynamic_cast<AudioStreamView*> (_view);
}
