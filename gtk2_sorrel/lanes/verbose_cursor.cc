/*
 * Keeps one tracking text item on the canvas and passes requests on to it. The constructor leaves
 * it hidden and coloured; set_time and set_duration turn samples into text through the owner's two
 * functions and end in set. show and hide also restack the item's parent, so whatever else shares
 * that container moves with it.
 */
#include "lanes/verbose_cursor.h"

#include <utility>

#include "tableau/item.h"
#include "tableau/tracking_text.h"

#include "config/ui_configuration.h"
#include "config/utils.h"

using namespace SorrelCanvas;
using SORREL::samplepos_t;

VerboseCursor::VerboseCursor (Container* parent, TimeText time_text, DurationText duration_text)
	: _time_text (std::move (time_text))
	, _duration_text (std::move (duration_text))
	, _canvas_item (new TrackingText (parent))
{
	_canvas_item->set_name ("verbose canvas cursor");
	_canvas_item->set_font_description (
		SORREL_UI_UTILS::sanitized_font (UIConfiguration::instance ().get_LargerBoldFont ().to_string ()));
	_canvas_item->hide ();
	// The signal tells of later changes only, so color_handler is also called once by hand. As the
	// class is sigc::trackable, the connection ends with the object.
	UIConfiguration::instance ().ColorsChanged.connect (sigc::mem_fun (*this, &VerboseCursor::color_handler));
	color_handler ();
}

void
VerboseCursor::color_handler ()
{
	_canvas_item->set_color (
		UIConfiguration::instance ().color_mod ("verbose canvas cursor", "verbose canvas cursor"));
}

Item*
VerboseCursor::canvas_item () const
{
	return _canvas_item;
}

bool
VerboseCursor::visible () const
{
	return _canvas_item->visible ();
}

void
VerboseCursor::set (std::string const& text)
{
	_canvas_item->set (text);
}

void
VerboseCursor::set_offset (Duple const& d)
{
	_canvas_item->set_offset (d);
}

void
VerboseCursor::show ()
{
	_canvas_item->show_and_track (true, true);
	_canvas_item->parent ()->raise_to_top ();
}

void
VerboseCursor::hide ()
{
	_canvas_item->hide ();
	_canvas_item->parent ()->lower_to_bottom ();
	/* a drag that moved the text leaves the next one where it starts */
	_canvas_item->set_offset (Duple (10, 10));
}

void
VerboseCursor::set_time (samplepos_t sample)
{
	// The owner may pass no function; calling an empty std::function would throw.
	std::string const text = _time_text ? _time_text (sample) : std::string ();
	if (!text.empty ()) {
		set (text);
	}
}

void
VerboseCursor::set_duration (samplepos_t start, samplepos_t end)
{
	std::string const text = _duration_text ? _duration_text (start, end) : std::string ();
	if (!text.empty ()) {
		set (text);
	}
}
