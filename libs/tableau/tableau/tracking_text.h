/* TrackingText: text that keeps itself at an offset from the pointer while
 * it tracks, along x, y or both. GUI thread only.
 */
#pragma once

#include <sigc++/connection.h>

#include "tableau/text.h"

namespace SorrelCanvas {

class TrackingText : public Text
{
public:
	explicit TrackingText (Container* parent);
	~TrackingText ();

	/* shows the text at the pointer and follows it from now on */
	void show_and_track (bool track_x, bool track_y);
	void set_offset (Duple const&);
	void set_x_offset (double);
	void set_y_offset (double);
	Duple offset () const { return _offset; }

private:
	bool _track_x;
	bool _track_y;
	Duple _offset;
	sigc::connection _motion_connection;

	void pointer_at (Duple const& window);
};

} // namespace SorrelCanvas
