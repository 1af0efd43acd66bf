#pragma once
// A Beast body that sends one stretch of a file (all of it, or the range a download resumes
// from), read in chunks as the socket takes them.

#include <algorithm>
#include <boost/beast/core/file.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/optional.hpp>
#include <cstdint>

#include "net/server/asio_types.h"

namespace net {

struct FileRangeBody {
    struct value_type {
        beast::file File;
        std::uint64_t Offset = 0, Length = 0;
    };

    static std::uint64_t size(const value_type& body) { return body.Length; }

    class writer {
    public:
        using const_buffers_type = asio::const_buffer;

        template <bool isRequest, class Fields>
        writer(beast::http::header<isRequest, Fields>&, value_type& body) : body_(body) {}

        void init(beast::error_code& ec) {
            remain_ = body_.Length;
            body_.File.seek(body_.Offset, ec);
        }

        boost::optional<std::pair<const_buffers_type, bool>> get(beast::error_code& ec) {
            const std::size_t amount =
                static_cast<std::size_t>(std::min<std::uint64_t>(remain_, sizeof buf_));
            if (amount == 0) {
                ec = {};
                return boost::none;
            }
            const std::size_t n = body_.File.read(buf_, amount, ec);
            if (ec) return boost::none;
            if (n == 0) {  // the file shrank under us
                ec = beast::http::error::short_read;
                return boost::none;
            }
            remain_ -= n;
            return {{const_buffers_type(buf_, n), remain_ > 0}};
        }

    private:
        value_type& body_;
        std::uint64_t remain_ = 0;
        char buf_[16 * 1024];
    };
};

}  // namespace net
