// Encodes or decodes raw LHA method streams (no archive header) with the Java LHA library.
//   java LhaRaw encode <method> <in> <out> [<in> <out>]...
//   java LhaRaw decode <method> <in> <out> <size> [<in> <out> <size>]...
// method: -lh1-, -lh5- or -lh7-; size: the expanded size in bytes. Several files share one JVM
// start.
import java.io.BufferedInputStream;
import java.io.BufferedOutputStream;
import java.io.FileInputStream;
import java.io.FileOutputStream;
import java.io.InputStream;
import java.io.OutputStream;
import java.util.Properties;
import jp.gr.java_conf.dangan.util.lha.CompressMethod;
import jp.gr.java_conf.dangan.util.lha.LhaProperty;

public class LhaRaw {
  public static void main(String[] args) throws Exception {
    boolean encode = args.length > 0 && args[0].equals("encode");
    boolean decode = args.length > 0 && args[0].equals("decode");
    int group = encode ? 2 : 3;
    if (!(encode || decode) || args.length < 2 + group || (args.length - 2) % group != 0
        || !(args[1].equals("-lh1-") || args[1].equals("-lh5-") || args[1].equals("-lh7-"))) {
      System.err.println("usage: LhaRaw encode|decode -lh1-|-lh5-|-lh7- <in> <out> [size] ...");
      System.exit(2);
    }
    Properties props = LhaProperty.getProperties();
    byte[] buf = new byte[65536];
    for (int i = 2; i < args.length; i += group) {
      try (InputStream in = new BufferedInputStream(new FileInputStream(args[i]));
           OutputStream out = new BufferedOutputStream(new FileOutputStream(args[i + 1]))) {
        if (encode) {
          OutputStream enc = CompressMethod.connectEncoder(out, args[1], props);
          for (int n; (n = in.read(buf)) > 0;) enc.write(buf, 0, n);
          enc.close();
        } else {
          long size = Long.parseLong(args[i + 2]);
          InputStream dec = CompressMethod.connectDecoder(in, args[1], props, size);
          for (int n; (n = dec.read(buf)) > 0;) out.write(buf, 0, n);
          dec.close();
        }
      }
    }
  }
}
