/* VerboseCursor: the small text beside the pointer on the editor canvas
 * that drags and edits use to show a time, a length or a value. It does
 * not scroll with the timeline. Its owner says how a time and a length
 * read (the editor: as the primary clock shows them). GUI thread only.
 */
#pragma once

#include <functional>
#include <string>

#include <sigc++/trackable.h>

#include "sorrel/types.h"

namespace SorrelCanvas {
class Container;
class Item;
class TrackingText;
struct Duple;
} // namespace SorrelCanvas

class VerboseCursor : public sigc::trackable
{
public:
	/* the text of a position, and of the length from start to end; an
	 * empty text leaves the one shown */
	typedef std::function<std::string (SORREL::samplepos_t)> TimeText;
	typedef std::function<std::string (SORREL::samplepos_t, SORREL::samplepos_t)> DurationText;

	VerboseCursor (SorrelCanvas::Container* parent, TimeText, DurationText);

	SorrelCanvas::Item* canvas_item () const;
	bool visible () const;

	void set (std::string const&);
	void set_offset (SorrelCanvas::Duple const&);
	/* a position or a length in the owner's format */
	void set_time (SORREL::samplepos_t);
	void set_duration (SORREL::samplepos_t start, SORREL::samplepos_t end);

	void show ();
	void hide ();

private:
	TimeText _time_text;
	DurationText _duration_text;
	SorrelCanvas::TrackingText* _canvas_item;

	void color_handler ();
};
