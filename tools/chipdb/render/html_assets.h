// The style sheet and scripts of the generated chip catalog. They use no
// framework and load nothing from outside the site's folder, so the site
// works from the file system without a network.
#ifndef CHIPDB_HTML_ASSETS_H_
#define CHIPDB_HTML_ASSETS_H_

namespace chipdb {

extern const char kSiteCss[];
// The index page's filter: reads the data attributes of the rows.
extern const char kIndexJs[];
// The compare page: loads data/<item>.js of the items named in the
// fragment ("#items=A,B" with each name URI-encoded) by adding script tags.
extern const char kCompareJs[];

}  // namespace chipdb

#endif  // CHIPDB_HTML_ASSETS_H_
