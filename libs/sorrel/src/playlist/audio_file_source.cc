#include "sorrel/audio_file_source.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <list>
#include <map>
#include <mutex>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <sndfile.h>

#include <kiln/atomic_file.h>
#include <kiln/error.h>
#include <kiln/xml++.h>

#include "sorrel/audioengine.h"
#include "sorrel/disk_reader.h"
#include "sorrel/file_source.h"
#include "sorrel/session_context.h"
#include "sorrel/sndfile_file.h"

#include "../files/riff_chunks.h"

namespace SORREL {

/* the files open for reading, oldest first: past the limit the oldest
 * one not being read is closed (it opens again when next read) */
class OpenFiles
{
public:
	/* with s's file lock held */
	static void opened (AudioFileSource const* s)
	{
		std::lock_guard<std::mutex> lm (_lock);
		std::list<AudioFileSource const*>& files (open ());
		files.push_back (s);
		for (auto it = files.begin (); files.size () > max_open && it != files.end ();) {
			AudioFileSource const* v = *it;
			if (v != s && v->_file_lock.try_lock ()) {
				v->close_handle ();
				v->_file_lock.unlock ();
				it = files.erase (it);
			} else {
				++it;
			}
		}
	}
	/* with s's file lock held */
	static void closed (AudioFileSource const* s)
	{
		std::lock_guard<std::mutex> lm (_lock);
		open ().remove (s);
	}

private:
	static const size_t max_open = 256;
	static std::mutex _lock;
	/* never destroyed: a butler thread may still read while the
	 * program's statics go at exit */
	static std::list<AudioFileSource const*>& open ()
	{
		static std::list<AudioFileSource const*>* l = new std::list<AudioFileSource const*>;
		return *l;
	}
};

std::mutex OpenFiles::_lock;

AudioFileSource::AudioFileSource (SessionContext& s, std::string const& path, uint16_t channel)
	: AudioSource (s, Glib::path_get_basename (path))
	, _path (Glib::path_is_absolute (path) ? path : Glib::build_filename (s.audio_path (), path))
	, _channel (channel)
{
	load ();
}

AudioFileSource::AudioFileSource (SessionContext& s, XMLNode const& node)
	: AudioSource (s, "")
{
	set_state (node, 0);
	if (_name.empty ()) {
		throw Failed ("a source in the session file has no name");
	}
	std::string file;
	if (!node.get_property ("file", file) || file.empty ()) {
		file = _name;
	}
	_channel = channel_from_state (node);
	_path = FileSource::find (s, DataType::AUDIO, file);
	load ();
}

AudioFileSource::~AudioFileSource ()
{
	{
		std::lock_guard<std::mutex> lm (_file_lock);
		OpenFiles::closed (this);
		close_handle ();
	}
	for (auto const& m : _mappings) {
		::munmap (m->base, m->size);
	}
}

namespace {

/* Byte offset of the samples of a RIFF WAV file of file_size bytes, or -1
 * (also when its data chunk holds fewer than want_bytes, or lies past its
 * first 64 chunks). */
int64_t
wav_data_offset (int fd, int64_t file_size, int64_t want_bytes)
{
	int64_t offset = -1;
	walk_riff_file (
		fd, file_size,
		[&] (RiffChunk const& c) {
			if (!c.is ("data")) {
				return true;
			}
			offset = (int64_t) c.size >= want_bytes ? c.body () : -1;
			return false;
		},
		64);
	return offset;
}

/* The regular file at path opened for reading, or -1 with the reason in
 * why; without O_NONBLOCK opening a FIFO waits for a writer. */
int
open_regular_file (std::string const& path, struct stat& st, std::string& why)
{
	const int fd = ::open (path.c_str (), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
	if (fd < 0) {
		why = strerror (errno);
		return -1;
	}
	if (::fstat (fd, &st) != 0 || !S_ISREG (st.st_mode)) {
		::close (fd);
		why = "it is not a regular file";
		return -1;
	}
	return fd;
}

} // namespace

SNDFILE*
AudioFileSource::open_for_reading (std::string const& path, SF_INFO& info, std::string& why)
{
	memset (&info, 0, sizeof (info));
	struct stat st;
	const int fd = open_regular_file (path, st, why);
	if (fd < 0) {
		return nullptr;
	}
	SNDFILE* sf = sf_open_fd (fd, SFM_READ, &info, SF_TRUE);
	if (!sf) {
		why = sf_strerror (nullptr);
	}
	return sf;
}

namespace {

/* A file read by position for libsndfile's parse of its header: its many
 * seeks and tells cost no system calls, and its small reads come from one
 * read of the file's start. */
class HeaderReader
{
public:
	HeaderReader (int fd, int64_t size)
		: _fd (fd)
		, _size (size)
	{
	}

	static SF_VIRTUAL_IO io ()
	{
		SF_VIRTUAL_IO v;
		v.get_filelen = [] (void* u) -> sf_count_t { return static_cast<HeaderReader*> (u)->_size; };
		v.seek = [] (sf_count_t off, int whence, void* u) -> sf_count_t {
			HeaderReader* r = static_cast<HeaderReader*> (u);
			const int64_t base = whence == SEEK_CUR ? r->_pos : whence == SEEK_END ? r->_size : 0;
			if (base + off < 0) {
				return -1;
			}
			r->_pos = base + off;
			return r->_pos;
		};
		v.read = [] (void* ptr, sf_count_t n, void* u) -> sf_count_t {
			return static_cast<HeaderReader*> (u)->read ((char*) ptr, n);
		};
		v.write = [] (const void*, sf_count_t, void*) -> sf_count_t { return 0; };
		v.tell = [] (void* u) -> sf_count_t { return static_cast<HeaderReader*> (u)->_pos; };
		return v;
	}

private:
	sf_count_t read (char* dst, sf_count_t n)
	{
		sf_count_t done = 0;
		while (done < n && _pos < _size) {
			if (_pos < _head_len) {
				const sf_count_t k = std::min<sf_count_t> (n - done, _head_len - _pos);
				memcpy (dst + done, _head + _pos, (size_t) k);
				done += k;
				_pos += k;
				continue;
			}
			if (_head_len < 0 && _pos < (int64_t) sizeof (_head)) {
				_head_len = fill ();
				if (_head_len <= 0) {
					break;
				}
				continue;
			}
			const ssize_t r = ::pread (_fd, dst + done, (size_t) (n - done), _pos);
			if (r < 0 && errno == EINTR) {
				continue;
			}
			if (r <= 0) {
				break;
			}
			done += r;
			_pos += r;
		}
		return done;
	}

	int64_t fill ()
	{
		for (;;) {
			const ssize_t r = ::pread (_fd, _head, sizeof (_head), 0);
			if (r >= 0 || errno != EINTR) {
				return r;
			}
		}
	}

	int _fd;
	int64_t _size;
	int64_t _pos = 0;
	int64_t _head_len = -1;
	char _head[16384];
};

/* what a file's header tells, and of which version of the file */
struct HeaderFacts {
	dev_t dev;
	ino_t ino;
	off_t size;
	struct timespec mtime, ctime;
	SF_INFO info;
	SoundFileInfo sound;

	bool of (struct stat const& st) const
	{
		return dev == st.st_dev && ino == st.st_ino && size == st.st_size &&
		       mtime.tv_sec == st.st_mtim.tv_sec && mtime.tv_nsec == st.st_mtim.tv_nsec &&
		       ctime.tv_sec == st.st_ctim.tv_sec && ctime.tv_nsec == st.st_ctim.tv_nsec;
	}
};

/* the facts kept while a HeadersKept lives in this thread, by path */
thread_local int headers_kept = 0;
thread_local std::map<std::string, HeaderFacts>* kept_headers = nullptr;

/* the header of the regular file at path, read once while headers are
 * kept; false with the reason in why */
bool
read_header (std::string const& path, HeaderFacts& facts, std::string& why)
{
	struct stat st;
	const int fd = open_regular_file (path, st, why);
	if (fd < 0) {
		return false;
	}
	if (kept_headers) {
		auto k = kept_headers->find (path);
		if (k != kept_headers->end () && k->second.of (st)) {
			::close (fd);
			facts = k->second;
			return true;
		}
	}
	HeaderReader reader (fd, (int64_t) st.st_size);
	SF_VIRTUAL_IO io = HeaderReader::io ();
	SF_INFO sfi;
	memset (&sfi, 0, sizeof (sfi));
	SNDFILE* sf = sf_open_virtual (&io, SFM_READ, &sfi, &reader);
	if (!sf) {
		why = sf_strerror (nullptr);
		::close (fd);
		return false;
	}
	facts.dev = st.st_dev;
	facts.ino = st.st_ino;
	facts.size = st.st_size;
	facts.mtime = st.st_mtim;
	facts.ctime = st.st_ctim;
	facts.info = sfi;
	SoundFileInfo& info = facts.sound;
	info = SoundFileInfo ();
	info.samplerate = (float) sfi.samplerate;
	info.channels = (uint16_t) std::max (0, std::min (sfi.channels, 65535));
	/* libsndfile's largest count stands for one it could not find */
	info.length = (sfi.frames < 0 || sfi.frames == SF_COUNT_MAX) ? -1 : (int64_t) sfi.frames;
	SF_FORMAT_INFO major;
	memset (&major, 0, sizeof (major));
	major.format = sfi.format & SF_FORMAT_TYPEMASK;
	sf_command (sf, SFC_GET_FORMAT_INFO, &major, sizeof (major));
	SF_FORMAT_INFO sub;
	memset (&sub, 0, sizeof (sub));
	sub.format = sfi.format & SF_FORMAT_SUBMASK;
	sf_command (sf, SFC_GET_FORMAT_INFO, &sub, sizeof (sub));
	info.format_name = major.name ? major.name : "";
	if (sub.name) {
		info.format_name += std::string (info.format_name.empty () ? "" : ", ") + sub.name;
	}
	SF_BROADCAST_INFO bext;
	memset (&bext, 0, sizeof (bext));
	if (sf_command (sf, SFC_GET_BROADCAST_INFO, &bext, sizeof (bext)) == SF_TRUE) {
		info.timestamp =
			(int64_t) (((uint64_t) bext.time_reference_high << 32) | (uint64_t) bext.time_reference_low);
	}
	sf_close (sf);
	::close (fd);
	if (kept_headers) {
		(*kept_headers)[path] = facts;
	}
	return true;
}

} // namespace

AudioFileSource::HeadersKept::HeadersKept ()
{
	if (headers_kept++ == 0) {
		kept_headers = new std::map<std::string, HeaderFacts>;
	}
}

AudioFileSource::HeadersKept::~HeadersKept ()
{
	if (--headers_kept == 0) {
		delete kept_headers;
		kept_headers = nullptr;
	}
}

bool
AudioFileSource::get_soundfile_info (std::string const& path, SoundFileInfo& info, std::string& error)
{
	HeaderFacts facts;
	if (!read_header (path, facts, error)) {
		return false;
	}
	info = facts.sound;
	return true;
}

SF_INFO
AudioFileSource::header () const
{
	HeaderFacts facts;
	std::string why;
	if (!read_header (_path, facts, why)) {
		throw Failed ("cannot open audio file \"" + _path + "\": " + why);
	}
	return facts.info;
}

void
AudioFileSource::load ()
{
	const SF_INFO info = header ();
	if (info.channels < 1 || info.frames < 0) {
		throw Failed ("audio file \"" + _path + "\" has no audio");
	}
	if (_channel >= info.channels) {
		throw Failed ("audio file \"" + _path + "\" has " + std::to_string (info.channels) +
			      " channel(s): it has no channel " + std::to_string (_channel + 1));
	}
	_file_rate = (float) info.samplerate;
	_file_channels = info.channels;
	map_samples (info, (samplecnt_t) info.frames);
	_length.store ((samplecnt_t) info.frames, std::memory_order_release);
}

void
AudioFileSource::map_samples (SF_INFO const& info, samplecnt_t frames)
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
	const int endian = info.format & SF_FORMAT_ENDMASK;
	const int type = info.format & SF_FORMAT_TYPEMASK;
	/* float and multichannel files often come as extensible WAVs */
	if ((type == SF_FORMAT_WAV || type == SF_FORMAT_WAVEX) &&
	    (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT &&
	    (endian == SF_ENDIAN_FILE || endian == SF_ENDIAN_LITTLE) && info.channels >= 1) {
		/* mapped, not read: a render copies the samples from the page
		 * cache once, with no system call per block (one channel of a
		 * multichannel file picked out of its frames where they lie) */
		const int64_t stride = info.channels;
		const int64_t bytes = frames * stride * (int64_t) sizeof (Sample);
		struct stat st;
		std::string why;
		const int fd = frames > 0 ? open_regular_file (_path, st, why) : -1;
		if (fd >= 0) {
			const int64_t off = wav_data_offset (fd, (int64_t) st.st_size, bytes);
			if (off >= 0 && off + bytes <= (int64_t) st.st_size) {
				void* m = ::mmap (nullptr, (size_t) st.st_size, PROT_READ, MAP_PRIVATE, fd, 0);
				if (m != MAP_FAILED) {
					::madvise (m, (size_t) st.st_size, MADV_SEQUENTIAL);
					_mappings.emplace_back (
						new Mapping { m, (size_t) st.st_size,
							      (char const*) m + off + _channel * sizeof (Sample),
							      frames, (int) stride });
					if (stride == 1) {
						/* the butler's reads take the samples straight from the file */
						_data_offset = off;
					}
					_mapped.store (_mappings.back ().get (), std::memory_order_release);
				}
			}
		}
		if (fd >= 0) {
			::close (fd);
		}
	}
#else
	(void) info;
	(void) frames;
#endif
}

void
AudioFileSource::reload ()
{
	const SF_INFO info = header ();
	if (info.channels != _file_channels || (float) info.samplerate != _file_rate || info.frames < 0) {
		throw Failed ("audio file \"" + _path + "\" is no longer what it was");
	}
	std::lock_guard<std::mutex> lm (_file_lock);
	/* libsndfile's handle knows the old length */
	OpenFiles::closed (this);
	close_handle ();
	/* reads go to the file until a mapping of all of it is there */
	_mapped.store (nullptr, std::memory_order_release);
	map_samples (info, (samplecnt_t) info.frames);
	_length.store ((samplecnt_t) info.frames, std::memory_order_release);
}

void
AudioFileSource::set_path (std::string const& p)
{
	std::lock_guard<std::mutex> lm (_file_lock);
	OpenFiles::closed (this);
	close_handle ();
	_path = p;
}

bool
AudioFileSource::open_handle () const
{
	struct stat st;
	std::string why;
	const int fd = open_regular_file (_path, st, why);
	if (fd < 0) {
		return false;
	}
	if (_data_offset < 0) {
		SF_INFO info;
		memset (&info, 0, sizeof (info));
		_sf = sf_open_fd (fd, SFM_READ, &info, SF_TRUE);
		if (!_sf) {
			return false;
		}
		/* another file put in its place since it was loaded: its frames
		 * would not fit the buffer sized for this one's */
		if (info.channels != _file_channels) {
			sf_close (_sf);
			_sf = nullptr;
			return false;
		}
	}
	_fd = fd;
	return true;
}

void
AudioFileSource::close_handle () const
{
	if (_sf) {
		sf_close (_sf); // closes its descriptor
	} else if (_fd >= 0) {
		::close (_fd);
	}
	_sf = nullptr;
	_fd = -1;
	_sf_pos = -1;
	_block_len = 0;
	_read_end = 0;
	std::vector<Sample> ().swap (_block);
	std::vector<Sample> ().swap (_frames);
}

void
AudioFileSource::read_file (Sample* dst, samplepos_t start, samplecnt_t cnt) const
{
	samplecnt_t got = 0;
	const bool was_open = _fd >= 0 || _sf;
	if (!was_open && open_handle ()) {
		OpenFiles::opened (this);
	}
	struct stat st;
	if (!AudioEngine::in_process_callback () && _fd >= 0 && ::fstat (_fd, &st) == 0 && st.st_nlink == 0) {
		/* deleted under us: what stays readable through the descriptor
		 * is no longer the session's */
		OpenFiles::closed (this);
		close_handle ();
		_gone.store (true, std::memory_order_release);
		Kiln::error << "The audio file \"" << _path
			    << "\" was deleted while the session uses it: its regions play silence" << endmsg;
	} else if (_fd >= 0 && !_sf) {
		const size_t want = sizeof (Sample) * (size_t) cnt;
		size_t done = 0;
		while (done < want) {
			const ssize_t r =
				::pread (_fd, (char*) dst + done, want - done,
					 _data_offset + (int64_t) start * (int64_t) sizeof (Sample) + (int64_t) done);
			if (r <= 0 && errno != EINTR) {
				break;
			}
			done += r > 0 ? (size_t) r : 0;
		}
		got = (samplecnt_t) (done / sizeof (Sample));
	} else if (_sf) {
		got = read_blocks (dst, start, cnt);
	}
	if (got < cnt) {
		memset (dst + got, 0, sizeof (Sample) * (size_t) (cnt - got));
	}
}

namespace {
/* frames a decoded read takes at once: a render or the butler reading on
 * through a file makes one call and no seek per block */
const samplecnt_t block_frames = 8192;
} // namespace

samplecnt_t
AudioFileSource::read_blocks (Sample* dst, samplepos_t start, samplecnt_t cnt) const
{
	/* a read back to where it was reads the file again (it may have
	 * been written over since) */
	if (start < _read_end) {
		_block_len = 0;
	}
	_read_end = start + cnt;
	samplecnt_t got = 0;
	while (got < cnt) {
		const samplepos_t p = start + got;
		if (p >= _block_start && p < _block_start + _block_len) {
			const samplecnt_t k = std::min (cnt - got, _block_start + _block_len - p);
			memcpy (dst + got, _block.data () + (p - _block_start), sizeof (Sample) * (size_t) k);
			got += k;
			continue;
		}
		_block_len = 0;
		if (_sf_pos != p) {
			if (sf_seek (_sf, p, SEEK_SET) < 0) {
				_sf_pos = -1;
				break;
			}
			_sf_pos = p;
		}
		_block.resize ((size_t) block_frames);
		sf_count_t r;
		if (_file_channels == 1) {
			r = sf_readf_float (_sf, _block.data (), block_frames);
		} else {
			/* one channel of a file used where it lies */
			_frames.resize ((size_t) block_frames * _file_channels);
			r = sf_readf_float (_sf, _frames.data (), block_frames);
			for (sf_count_t i = 0; i < r; ++i) {
				_block[(size_t) i] = _frames[(size_t) i * _file_channels + _channel];
			}
		}
		if (r <= 0) {
			_sf_pos = -1;
			break;
		}
		_sf_pos = p + r;
		_block_start = p;
		_block_len = r;
	}
	return got;
}

bool
AudioFileSource::read_ahead (Sample* dst, samplepos_t start, samplecnt_t cnt) const
{
	std::unique_lock<std::mutex> lm (_file_lock, std::try_to_lock);
	if (!lm.owns_lock () || cnt > block_frames || _sf) {
		return false;
	}
	/* a read back to where it was reads the file again (it may have
	 * been written over since) */
	if (start < _read_end || start < _block_start || start + cnt > _block_start + _block_len) {
		const samplecnt_t n = std::min (block_frames, length () - start);
		_block.resize ((size_t) block_frames);
		read_file (_block.data (), start, n);
		if (_sf || _fd < 0) {
			/* no longer the mapped file it was */
			_block_len = 0;
			return false;
		}
		_block_start = start;
		_block_len = n;
	}
	_read_end = start + cnt;
	memcpy (dst, _block.data () + (start - _block_start), sizeof (Sample) * (size_t) cnt);
	return true;
}

samplecnt_t
AudioFileSource::read (Sample* dst, samplepos_t start, samplecnt_t cnt) const
{
	const samplecnt_t len = length ();
	if (start < 0 || start >= len || cnt <= 0) {
		return 0;
	}
	const samplecnt_t n = std::min (cnt, len - start);
	if (gone ()) {
		memset (dst, 0, sizeof (Sample) * (size_t) n);
	} else if (AudioEngine::in_process_callback () && !_session.engine ().freewheeling ()) {
		/* real time: no disk access in this thread (the track's disk
		 * reader plays what the butler read), so the data is late */
		memset (dst, 0, sizeof (Sample) * (size_t) n);
		DiskReader::note_underrun ();
	} else if (Mapping const* m = DiskReader::in_butler () ? nullptr : _mapped.load (std::memory_order_acquire);
		   m && m->stride == 1 && read_ahead (dst, start, n)) {
		/* read into the block ahead of the render: one system call a
		 * block, no page faulted in, unmapped and copied out of the
		 * mapping for every read */
	} else if (m && start + n <= m->frames) {
		/* the data need not start on a sample's alignment (a WAV's
		 * chunks are only even-sized) */
		const size_t step = sizeof (Sample) * (size_t) m->stride;
		char const* src = m->samples + (size_t) start * step;
		if (m->stride == 1) {
			memcpy (dst, src, sizeof (Sample) * (size_t) n);
		} else {
			for (samplecnt_t i = 0; i < n; ++i) {
				memcpy (dst + i, src + (size_t) i * step, sizeof (Sample));
			}
		}
		/* a render reads on through the file: the pages of the chunks it
		 * is past leave its memory (they stay in the page cache, so a
		 * read back there costs a minor fault), and the kernel is asked
		 * for the next chunk ahead of the read that needs it */
		const size_t chunk = (size_t) 1 << 16;
		const char* base = (char const*) m->base;
		const size_t from = (size_t) (src - base) / chunk * chunk;
		const size_t to = (size_t) (src + (size_t) n * step - base) / chunk * chunk;
		if (to > from) {
			::madvise ((void*) (base + from), to - from, MADV_DONTNEED);
			if (to + chunk < m->size) {
				::madvise ((void*) (base + to + chunk), std::min (chunk, m->size - to - chunk),
					   MADV_WILLNEED);
			}
		}
	} else {
		std::lock_guard<std::mutex> lm (_file_lock);
		read_file (dst, start, n);
	}
	return n;
}

Sample
AudioFileSource::max_amplitude () const
{
	std::vector<Sample> buf (65536);
	Sample m = 0.f;
	for (samplepos_t p = 0; p < length (); p += (samplepos_t) buf.size ()) {
		const samplecnt_t n = read (buf.data (), p, (samplecnt_t) buf.size ());
		for (samplecnt_t i = 0; i < n; ++i) {
			m = std::max (m, std::fabs (buf[i]));
		}
	}
	return m;
}

std::string
AudioFileSource::peak_input_path () const
{
	std::lock_guard<std::mutex> lm (_file_lock);
	return _path;
}

namespace {

/* the peak thread's own handle, so that playback never waits for it */
struct PeakReader {
	SNDFILE* sf = nullptr;
	int channels = 1;
	std::vector<float> frames;
};

} // namespace

void*
AudioFileSource::open_for_peaks () const
{
	SF_INFO info;
	std::string why;
	SNDFILE* sf = open_for_reading (peak_input_path (), info, why);
	if (!sf) {
		return nullptr;
	}
	PeakReader* r = new PeakReader;
	r->sf = sf;
	r->channels = std::max (1, info.channels);
	return r;
}

samplecnt_t
AudioFileSource::read_for_peaks (void* handle, Sample* dst, samplepos_t start, samplecnt_t cnt) const
{
	PeakReader* r = static_cast<PeakReader*> (handle);
	if (!r || sf_seek (r->sf, start, SEEK_SET) < 0) {
		return 0;
	}
	if (r->channels == 1) {
		return std::max<sf_count_t> (0, sf_readf_float (r->sf, dst, cnt));
	}
	samplecnt_t got = 0;
	r->frames.resize ((size_t) 4096 * r->channels);
	while (got < cnt) {
		const sf_count_t n = sf_readf_float (r->sf, r->frames.data (), std::min<samplecnt_t> (4096, cnt - got));
		if (n <= 0) {
			break;
		}
		for (sf_count_t i = 0; i < n; ++i) {
			dst[got + i] = r->frames[(size_t) i * r->channels + std::min<int> (_channel, r->channels - 1)];
		}
		got += n;
	}
	return got;
}

void
AudioFileSource::close_for_peaks (void* handle) const
{
	PeakReader* r = static_cast<PeakReader*> (handle);
	if (r) {
		sf_close (r->sf);
		delete r;
	}
}

XMLNode&
AudioFileSource::get_state ()
{
	XMLNode& node = Source::get_state ();
	node.set_property ("type", std::string ("audio"));
	node.set_property ("file", state_file_name (_session, _path));
	/* what a stand-in needs should the file go missing */
	node.set_property ("length", length ());
	node.set_property ("sample-rate", _file_rate);
	if (_file_channels != 1) {
		node.set_property ("channels", _file_channels);
	}
	if (_channel != 0) {
		node.set_property ("channel", _channel);
	}
	if (_natural_position != 0) {
		node.set_property ("natural-position", _natural_position);
	}
	return node;
}

uint16_t
AudioFileSource::channel_from_state (XMLNode const& node)
{
	uint16_t c = 0;
	XMLProperty const* p = node.property ("channel");
	if (p && !node.get_property ("channel", c)) {
		std::string name;
		node.get_property ("name", name);
		Kiln::warning << "The session file gives the audio source \"" << name << "\" the channel \""
			      << p->value () << "\", which is no channel: the first is used" << endmsg;
		c = 0;
	}
	return c;
}

std::string
AudioFileSource::state_file_name (SessionContext const& s, std::string const& path)
{
	/* files inside the session are named relative to it, so the folder
	 * can be moved */
	if (Glib::path_get_dirname (path) == Glib::path_get_dirname (Glib::build_filename (s.audio_path (), "x"))) {
		return Glib::path_get_basename (path);
	}
	return path;
}

int
AudioFileSource::set_state (XMLNode const& node, int version)
{
	if (!node.get_property ("natural-position", _natural_position)) {
		_natural_position = 0;
	}
	return Source::set_state (node, version);
}

AudioFileSource::Writer::Writer (SessionContext& s, std::string const& name)
	: _session (s)
{
	std::string dir = s.audio_path ();
	/* the file's name goes into the session file, which holds UTF-8 only */
	std::string base = xml_valid_text (name);
	std::string::size_type dot = base.rfind ('.');
	if (dot != std::string::npos && dot > 0) {
		base = base.substr (0, dot);
	}
	for (char& c : base) {
		if (c == '/' || c == '\\' || c == ':') {
			c = '_';
		}
	}
	/* a name nobody writes yet either: the channels of one file are
	 * written side by side */
	_path = Glib::build_filename (dir, base + ".wav");
	for (int n = 1; Glib::file_test (_path, Glib::FILE_TEST_EXISTS) ||
			Glib::file_test (_path + ".tmp", Glib::FILE_TEST_EXISTS);
	     ++n) {
		_path = Glib::build_filename (dir, base + "-" + std::to_string (n) + ".wav");
	}

	SF_INFO info;
	memset (&info, 0, sizeof (info));
	info.samplerate = (int) s.sample_rate ();
	info.channels = 1;
	switch (s.native_file_data_format ()) {
	case FormatInt16:
		info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
		break;
	case FormatInt24:
		info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
		break;
	default:
		info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
		break;
	}
	/* made anew: a FIFO or a link left under that name is not written through */
	_file.reset (new Kiln::AtomicFile (_path, Kiln::AtomicFile::fixed_temporary));
	std::string why;
	if (!_file->open (why)) {
		throw Failed ("cannot write audio file: " + why);
	}
	/* a float WAV gets the format chunk with its extension size */
	_io.reset (new SndfileFile (_file->fd ()));
	_sf = _io->open_for_writing (info);
	if (!_sf) {
		_io->release ();
		_io.reset ();
		throw Failed ("cannot write audio file \"" + _file->temporary_path () + "\": " + sf_strerror (nullptr));
	}
}

AudioFileSource::Writer::~Writer ()
{
	if (_sf) {
		sf_close (_sf);
	}
	if (_io) {
		/* the descriptor is the temporary's, which goes with it */
		_io->release ();
	}
}

void
AudioFileSource::Writer::write (Sample const* data, samplecnt_t cnt)
{
	sf_count_t done = 0;
	while (_sf && done < cnt) {
		const sf_count_t n = sf_writef_float (_sf, data + done, std::min<sf_count_t> (cnt - done, 65536));
		if (n <= 0) {
			break;
		}
		done += n;
	}
	if (done != cnt) {
		throw Failed ("cannot write audio file \"" + _path + "\" (disk full or not writable?)");
	}
}

void
AudioFileSource::Writer::stamp (time_t when)
{
	struct tm t;
	char buf[32];
	if (_sf && localtime_r (&when, &t) && strftime (buf, sizeof (buf), "%Y-%m-%d %H:%M:%S", &t) > 0) {
		sf_set_string (_sf, SF_STR_DATE, buf);
	}
}

boost::shared_ptr<AudioFileSource>
AudioFileSource::Writer::finish ()
{
	const int closed = sf_close (_sf);
	_sf = nullptr;
	_io->release ();
	_io.reset ();
	/* synced after libsndfile wrote the header through it */
	std::string why;
	if (closed != 0 || !_file->commit (why)) {
		throw Failed ("cannot write audio file \"" + _path + "\" (disk full or not writable?)");
	}
	return boost::shared_ptr<AudioFileSource> (new AudioFileSource (_session, _path));
}

boost::shared_ptr<AudioFileSource>
AudioFileSource::create (SessionContext& s, std::string const& name, Sample const* data, samplecnt_t cnt)
{
	Writer w (s, name);
	w.write (data, cnt);
	return w.finish ();
}

} // namespace SORREL
