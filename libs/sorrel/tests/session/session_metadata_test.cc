/* A session's tags as a video file's metadata: only the items told, under
 * ffmpeg's names, numbers with their totals, replacing what was there. */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "sorrel/session_metadata.h"

TEST (SessionMetadataTags, VideoExportTags)
{
	SORREL::SessionMetadata md;
	std::map<std::string, std::string> meta = { { "comment", "made here" }, { "encoder", "kept" } };
	md.av_export_tag (meta);
	EXPECT_EQ ((std::map<std::string, std::string> { { "comment", "made here" }, { "encoder", "kept" } }), meta)
		<< "nothing told, nothing added";

	md.set_title ("Night Drive");
	md.set_artist ("The Band");
	md.set_comment ("final mix");
	md.set_organization ("Label");
	md.set_year (2026);
	md.set_track_number (3);
	md.set_total_tracks (9);
	md.set_disc_number (1);
	md.av_export_tag (meta);
	EXPECT_EQ ((std::map<std::string, std::string> { { "artist", "The Band" },
							 { "comment", "final mix" },
							 { "date", "2026" },
							 { "disc", "1" },
							 { "encoder", "kept" },
							 { "publisher", "Label" },
							 { "title", "Night Drive" },
							 { "track", "3/9" } }),
		   meta);
}
